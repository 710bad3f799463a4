#include "Cli.h"
#include "Files.h"

#include "core/analysis/TDRProfile.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace cli {

int runTdr(const QStringList &args) {
    CommandParser p(QStringLiteral("tdr"),
                    QStringLiteral("Estimates a cable's length from the S11 sweep in a "
                                   "Touchstone file by time-domain reflectometry, as the TDR "
                                   "window does."));
    p.addPositional(QStringLiteral("FILE"),
                    QStringLiteral("Touchstone file with the S11 sweep (required; - reads "
                                   "standard input)"));
    p.addOption(QStringLiteral("velocity-factor"),
                QStringLiteral("the cable's velocity factor (default 0.66)"), QStringLiteral("V"));
    p.addOption(QStringLiteral("json"),
                QStringLiteral("print the length, the peak's distance and the impedance "
                               "profile as JSON"));
    addLenientOption(p);
    p.parse(args, 1);
    const double velocity =
        p.isSet("velocity-factor") ? p.number(QStringLiteral("velocity-factor")) : 0.66;
    if (!tdr_velocity_valid(velocity))
        usageError(
            QStringLiteral("--velocity-factor must lie between %1 and 1").arg(kMinVelocityFactor));
    const TouchstoneData data = readTouchstone(p.positionals().at(1), lenient(p));

    TDRProfile profile;
    switch (profile.compute(data.s11, velocity)) {
    case TDRProfile::Status::TooFewPoints:
        failure(QStringLiteral("Cannot compute cable length from fewer than 2 points"));
    case TDRProfile::Status::ZeroSpan:
        failure(QStringLiteral("Cannot compute cable length at 0 span"));
    case TDRProfile::Status::NotFinite:
        failure(QStringLiteral("Cannot compute cable length: the sweep has values that are not "
                               "numbers"));
    case TDRProfile::Status::Uneven:
        failure(tdr_uneven_text());
    case TDRProfile::Status::Computed:
        break;
    }
    const QString text = tdr_length_text(profile.length);
    const QString note = tdr_range_note(profile.unambiguousRange);
    if (!p.isSet(QStringLiteral("json"))) {
        // The length alone on standard output, for scripts; the note for the reader.
        std::printf("%s\n", text.toUtf8().constData());
        flushStandardOutput();
        std::fprintf(stderr, "vantrel-cli: note: %s\n", note.toUtf8().constData());
        return Success;
    }
    // The impedance over the one-way range the window shows at first (half the samples).
    double zMin = INFINITY, zMax = -INFINITY;
    int infinite = 0;
    for (int k = 0; k < TDRProfile::fftLength / 2; ++k) {
        const double z = profile.step_response_Z[size_t(k)];
        if (!std::isfinite(z)) {
            ++infinite;
            continue;
        }
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    QJsonObject impedance{{QStringLiteral("infinite_samples"), infinite}};
    if (std::isfinite(zMin)) {
        impedance.insert(QStringLiteral("minimum_ohm"), zMin);
        impedance.insert(QStringLiteral("maximum_ohm"), zMax);
    }
    printJson(QJsonObject{
        {QStringLiteral("analysis"), QStringLiteral("tdr")},
        {QStringLiteral("length_m"), jsonNumber(profile.length)},
        {QStringLiteral("velocity_factor"), velocity},
        {QStringLiteral("unambiguous_range_m"), profile.unambiguousRange},
        {QStringLiteral("range_note"), note},
        {QStringLiteral("peak_index"), profile.peak},
        {QStringLiteral("peak_distance_m"), profile.distance_axis[size_t(profile.peak)] / 2.0},
        {QStringLiteral("distance_step_m"), profile.distance_axis[1] / 2.0},
        {QStringLiteral("impedance"), impedance},
        {QStringLiteral("text"), QJsonArray{text}}});
    return Success;
}

} // namespace cli
