// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"

#include "core/analysis/TDRProfile.h"
#include "core/analysis/TimeGate.h"
#include "core/rf/Decimal.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <optional>

namespace cli {

namespace {

// Shared by --window and --gate-window. The fallback comes back unchanged when the option is
// absent; a value that does not parse ends the command with the parser's reason after the option's
// name.
TDWindow windowOption(const CommandParser &p, const QString &name, const TDWindow &fallback) {
    if (!p.isSet(name))
        return fallback;
    QString why;
    const auto w = td_window_from_key(p.value(name), &why);
    if (!w)
        usageError(QStringLiteral("--%1 %2").arg(name, why));
    // Relies on usageError not returning, as w is empty in that case.
    return *w;
}

// Extremes of the finite values of `values` over its first `count` samples, and how many
// were not finite.
QJsonObject extremes(const std::vector<double> &values, size_t count, const QString &unit) {
    // Starting from the opposite infinities lets the first finite value replace both, and leaves a
    // mark when there was none.
    double lo = INFINITY, hi = -INFINITY;
    int infinite = 0;
    // The count is capped at the size, so a vector shorter than asked is read just to its end.
    for (size_t k = 0; k < std::min(count, values.size()); ++k) {
        // NaN is counted here as well as both infinities. For 50, infinity, 75 the result is one
        // infinite sample, minimum 50 and maximum 75.
        if (!std::isfinite(values[k])) {
            ++infinite;
            continue;
        }
        lo = std::min(lo, values[k]);
        hi = std::max(hi, values[k]);
    }
    QJsonObject o{{QStringLiteral("infinite_samples"), infinite}};
    // Still infinite when no finite value was seen. The two keys are then left out, as JSON has no
    // number for infinity.
    if (std::isfinite(lo)) {
        // The unit is a suffix of the key: "_ohm" gives minimum_ohm, an empty one plain minimum.
        o.insert(QStringLiteral("minimum") + unit, lo);
        o.insert(QStringLiteral("maximum") + unit, hi);
    }
    return o;
}

// Three decimals; a value that rounds to zero is written without a sign.
QString metres(double m) {
    // Adding 0.0 turns a negative zero into a positive one: -0.0004 rounds to -0.0, and the sum is
    // 0.0.
    return plain_decimal_text(round_decimals(m, 3) + 0.0) + QStringLiteral(" m");
}
QString nanoseconds(double s) {
    // Scaled before rounding, so the three decimals are picoseconds: 1.23456e-8 s becomes 12.346
    // ns.
    return plain_decimal_text(round_decimals(s * 1e9, 3) + 0.0) + QStringLiteral(" ns");
}

// The FILE, the transform and the gate.
void addTdrOptions(CommandParser &p) {
    p.addPositional(QStringLiteral("FILE"),
                    QStringLiteral("Touchstone file with the S11 sweep (required; - reads "
                                   "standard input)"));
    // The default in this text repeats TdrCommand::velocity; change both together.
    p.addOption(QStringLiteral("velocity-factor"),
                QStringLiteral("the cable's velocity factor (default 0.66)"), QStringLiteral("V"));
    p.addOption(QStringLiteral("mode"),
                QStringLiteral("lowpass-impulse, lowpass-step or bandpass (default bandpass)"),
                QStringLiteral("MODE"));
    // The defaults named for the mode and the window are those of TDRProfile::Settings, which
    // checkedTdrCommand leaves untouched when the options are absent.
    p.addOption(QStringLiteral("window"),
                QStringLiteral("window of the transform: rect, hann, blackman or kaiser:BETA "
                               "(default blackman)"),
                QStringLiteral("WINDOW"));
    p.addOption(QStringLiteral("gate"), QStringLiteral("the gate, CENTRE,SPAN (default none)"),
                QStringLiteral("CENTRE,SPAN"));
    // The kaiser:6 named here is set in checkedTdrCommand, not in the settings.
    p.addOption(QStringLiteral("gate-window"),
                QStringLiteral("shape of the gate, as --window (default kaiser:6)"),
                QStringLiteral("WINDOW"));
    p.addOption(QStringLiteral("output"),
                QStringLiteral("file for the gated response, S1P or S2P by its extension "
                               "(required with --gate; - writes standard output with --format)"),
                QStringLiteral("GATED"));
    addFormatOption(p, {QStringLiteral("s1p"), QStringLiteral("s2p")});
    p.addOption(QStringLiteral("json"),
                QStringLiteral("print the length, the peak's distance, the impedance profile "
                               "and the gate as JSON"));
    addLenientOption(p);
}

// What the tdr command's options ask for, checked before the file is read.
struct TdrCommand {
    // Speed of the signal on the cable as a fraction of the speed of light. It scales the
    // profile's distances and a gate given in metres.
    double velocity = 0.66;
    TDRProfile::Settings how;
    // Empty without --gate. runTdr and printTdrJson test this to decide whether there is a gate to
    // apply or report.
    std::optional<TimeGate> gate;
    QString out; // the gated response's file; empty without --gate
    // Chosen from --output and --format when a gate is given; otherwise it keeps this value and
    // nothing is written with it.
    DataFormat format = DataFormat::S1P;
};

// The velocity factor is settled first because parsing the gate needs it. Nothing here reads the
// sweep, so a wrong option is reported before any work on the data.
TdrCommand checkedTdrCommand(const CommandParser &p) {
    TdrCommand c;
    if (p.isSet("velocity-factor"))
        c.velocity = p.number(QStringLiteral("velocity-factor"));
    if (!tdr_velocity_valid(c.velocity))
        usageError(
            QStringLiteral("--velocity-factor must lie between %1 and 1").arg(kMinVelocityFactor));
    if (p.isSet(QStringLiteral("mode"))) {
        const auto mode = td_mode_from_key(p.value(QStringLiteral("mode")));
        if (!mode)
            usageError(QStringLiteral("--mode must be lowpass-impulse, lowpass-step or "
                                      "bandpass, not \"%1\"")
                           .arg(p.value(QStringLiteral("mode"))));
        c.how.mode = *mode;
    }
    c.how.window = windowOption(p, QStringLiteral("window"), c.how.window);
    // Parsed even without --gate, so a misspelt --gate-window is an error in either case.
    const TDWindow gateShape =
        windowOption(p, QStringLiteral("gate-window"), TDWindow{TDWindowShape::Kaiser, 6.0});
    if (p.isSet(QStringLiteral("gate"))) {
        QString why;
        // The velocity factor turns distances into round-trip times. With 0.66, a gate of
        // 1.2m,0.4m runs from 1.0 m to 1.4 m, which is about 10.11 ns to 14.15 ns.
        c.gate = time_gate_parse(p.value(QStringLiteral("gate")), c.velocity, gateShape, &why);
        if (!c.gate)
            usageError(why);
        c.out = p.required(QStringLiteral("output"));
        // Needs the output name from the line above, since its extension can decide the format.
        c.format = dataFormat(p, c.out, false);
        checkJsonBeside(p, c.out);
        // Checked now, so that an output that cannot be written ends the command before the file
        // is read and transformed.
        checkWritable(c.out);
    } else if (p.isSet(QStringLiteral("output"))) {
        // Without a gate there is no gated response to write, so the option is refused instead of
        // being ignored.
        usageError(QStringLiteral("--output needs --gate"));
    }
    return c;
}

// The profile of `s11`; ends the command when there is none.
void computeProfile(TDRProfile &profile, const DatapointList &s11, const TdrCommand &command) {
    // The failing cases have no break because failure does not return; if it did, each would run
    // on into the next. Only Computed leaves the function normally, so callers may use the
    // profile's values afterwards.
    switch (profile.compute(s11, command.velocity, command.how)) {
    case TDRProfile::Status::TooFewPoints:
        failure(QStringLiteral("Cannot compute cable length from fewer than 2 points"));
    case TDRProfile::Status::ZeroSpan:
        failure(QStringLiteral("Cannot compute cable length at 0 span"));
    case TDRProfile::Status::NotFinite:
        failure(QStringLiteral("Cannot compute cable length: the sweep has values that are not "
                               "numbers"));
    case TDRProfile::Status::Uneven:
        failure(tdr_uneven_text());
    case TDRProfile::Status::NotLowpass:
        // The refusal is filled in by compute, so it has a meaning only after the call above.
        failure(QStringLiteral("Cannot compute the %1 response: %2")
                    .arg(td_mode_name(command.how.mode).toLower(), profile.refusal));
    case TDRProfile::Status::Computed:
        break;
    }
}

// What the gate did: a line for the reader and the same for JSON.
struct GateReport {
    QString text;
    QJsonObject json;
};

// Gates S11 (and S21 for an S2P output) and writes the gated response.
GateReport writeGated(const TouchstoneData &data, const TdrCommand &command) {
    // The gate must be set: runTdr calls this function only when it is.
    const TimeGate &gate = *command.gate;
    const GatedResponse s11 = time_gate_apply(data.s11, gate);
    if (!s11.error.isEmpty())
        failure(QStringLiteral("Cannot gate S11: ") + s11.error);
    DatapointList s21;
    if (command.format == DataFormat::S2P) {
        // Both responses go into the same rows of the output, so S21 needs as many points as S11.
        // An empty S21 list fails here too.
        if (data.s21.size() != data.s11.size())
            failure(QStringLiteral("no S21 data to gate for an S2P output (use an S1P "
                                   "output)"));
        const GatedResponse g21 = time_gate_apply(data.s21, gate);
        if (!g21.error.isEmpty())
            failure(QStringLiteral("Cannot gate S21: ") + g21.error);
        s21 = g21.gated;
    }
    // Reached once every needed response has been gated, so a gating error leaves no output
    // behind. For S1P the s21 list is still empty.
    const int points = writeData(command.out, command.format, s11.gated, s21);
    // The gate is kept in times; the metres are worked out again for the report, also when the
    // gate was given in nanoseconds.
    const double startM = td_distance_of_time(gate.startSeconds, command.velocity);
    const double stopM = td_distance_of_time(gate.stopSeconds, command.velocity);
    GateReport report;
    // The first call fills its five markers in one pass, and the output name goes in last, so a
    // file name that contains something like %6 is not replaced.
    report.text = QStringLiteral("Gate %1 to %2 (%3 to %4), %5: %6 points written to %7")
                      .arg(metres(startM), metres(stopM), nanoseconds(gate.startSeconds),
                           nanoseconds(gate.stopSeconds), td_window_name(gate.shape))
                      .arg(points)
                      .arg(command.out);
    // These are the unrounded values in seconds and metres, while the text above shows three
    // decimals.
    report.json = QJsonObject{{QStringLiteral("start_s"), gate.startSeconds},
                              {QStringLiteral("stop_s"), gate.stopSeconds},
                              {QStringLiteral("start_m"), startM},
                              {QStringLiteral("stop_m"), stopM},
                              {QStringLiteral("window"), td_window_key(gate.shape)},
                              {QStringLiteral("output"), command.out},
                              {QStringLiteral("points"), points},
                              {QStringLiteral("s21"), command.format == DataFormat::S2P}};
    return report;
}

// The length alone on the first line of standard output, for scripts; the notes for the
// reader.
void printTdrText(const TDRProfile &profile, const TdrCommand &command, const GateReport &gate) {
    // When the gated response itself goes to standard output, the length is not printed, as an
    // extra line would end up inside the Touchstone data.
    if (!isStandardStream(command.out))
        std::printf("%s\n", tdr_length_text(profile.length).toUtf8().constData());
    // The text is empty when there was no gate.
    if (!gate.text.isEmpty() && !isStandardStream(command.out))
        std::printf("%s\n", gate.text.toUtf8().constData());
    // Standard output is usually buffered when it is not a terminal. Flushing here puts the length
    // ahead of the notes when both streams end up in the same place.
    flushStandardOutput();
    std::fprintf(stderr, "vantrel-cli: note: %s\n",
                 tdr_range_note(profile.unambiguousRange).toUtf8().constData());
    if (!profile.lowpassNote.isEmpty())
        std::fprintf(stderr, "vantrel-cli: note: %s\n", profile.lowpassNote.toUtf8().constData());
    if (!profile.clearReflection) {
        QString unclear = tdr_unclear_text(profile.length);
        // The sentence starts with a capital of its own but follows "note: " here. This indexing
        // needs a text that is not empty.
        unclear[0] = unclear[0].toLower();
        std::fprintf(stderr, "vantrel-cli: note: %s\n", unclear.toUtf8().constData());
    }
}

// Expects a profile that compute has finished: the peak must be an index into distance_axis, and
// the axis must hold at least two entries.
void printTdrJson(const TDRProfile &profile, const TdrCommand &command, const GateReport &gate) {
    const TDRProfile::Settings &how = command.how;
    // The impedance over the one-way range the window shows at first (half the samples).
    const size_t half = TDRProfile::fftLength / 2;
    QJsonObject impedance = extremes(profile.step_response_Z, half, QStringLiteral("_ohm"));
    // Values from distance_axis are halved because the signal travels out and back: a step of 0.02
    // m on the axis is reported as 0.01 m of cable. The times are not halved, so peak_time_s is
    // the round trip.
    QJsonObject json{
        {QStringLiteral("analysis"), QStringLiteral("tdr")},
        {QStringLiteral("mode"), td_mode_key(how.mode)},
        {QStringLiteral("window"), td_window_key(how.window)},
        {QStringLiteral("length_m"), jsonNumber(profile.length)},
        {QStringLiteral("velocity_factor"), command.velocity},
        {QStringLiteral("unambiguous_range_m"), profile.unambiguousRange},
        {QStringLiteral("range_note"), tdr_range_note(profile.unambiguousRange)},
        {QStringLiteral("peak_index"), profile.peak},
        {QStringLiteral("peak_distance_m"), profile.distance_axis[size_t(profile.peak)] / 2.0},
        {QStringLiteral("peak_time_s"), profile.peak * profile.timeStep},
        {QStringLiteral("distance_step_m"), profile.distance_axis[1] / 2.0},
        {QStringLiteral("time_step_s"), profile.timeStep},
        {QStringLiteral("impedance"), impedance},
        {QStringLiteral("text"), QJsonArray{tdr_length_text(profile.length)}}};
    if (td_mode_lowpass(how.mode)) {
        // Written for the two lowpass modes only, over the same half of the samples as the
        // impedance. The reflection coefficient has no unit, so its keys carry no suffix.
        json.insert(QStringLiteral("rho"), extremes(profile.step_response, half, QString()));
        json.insert(QStringLiteral("lowpass_note"), profile.lowpassNote);
    }
    if (command.gate)
        json.insert(QStringLiteral("gate"), gate.json);
    printJson(json);
}

} // namespace

int runTdr(const QStringList &args) {
    CommandParser p(
        QStringLiteral("tdr"),
        QStringLiteral(
            "Estimates a cable's length from the S11 sweep in a Touchstone file by time-domain\n"
            "reflectometry, as the TDR window does, and gates the response in time.\n"
            "\n"
            "Modes: bandpass transforms the sweep as it is (any sweep with even steps);\n"
            "lowpass-impulse and lowpass-step need a sweep that starts near 0 Hz (at most 10\n"
            "steps up) with even steps: it is extrapolated to 0 Hz as scikit-rf's\n"
            "extrapolate_to_dc does (a straight line to 0 Hz, its real part there, cubic\n"
            "resampling), and the response is real, the step its running sum (rho).\n"
            "\n"
            "--gate keeps only the part of the response between CENTRE - SPAN/2 and CENTRE +\n"
            "SPAN/2 and writes the gated frequency response to --output (S11, and S21 too for\n"
            "an S2P output of a two-port file). CENTRE and SPAN are one-way distances on the\n"
            "line (1.2m,0.4m; with --velocity-factor) or round-trip times (8ns,2ns)."));
    addTdrOptions(p);
    // The options have to be declared before this call, and checkedTdrCommand can read them only
    // after it.
    p.parse(args, 1);
    const TdrCommand command = checkedTdrCommand(p);
    const TouchstoneData data = readTouchstone(p.positionals().at(1), lenient(p));
    TDRProfile profile;
    // Uses the sweep as read, so the reported length and impedance are those of the ungated
    // response even with --gate.
    computeProfile(profile, data.s11, command);
    // Follows the profile on purpose of order: a sweep that has no profile ends the command above,
    // before any gated file is written.
    const GateReport gate = command.gate ? writeGated(data, command) : GateReport();
    if (p.isSet(QStringLiteral("json")))
        printTdrJson(profile, command, gate);
    else
        printTdrText(profile, command, gate);
    // Reached only when no step ended the command; main's runCommand turns a cli::Exit into its
    // own code.
    return Success;
}

} // namespace cli
