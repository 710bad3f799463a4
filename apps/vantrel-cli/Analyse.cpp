/*
 * Runs one filter, peak or VSWR analysis on a Touchstone file and prints the result as text or
 * JSON. runAnalyse checks the arguments, reads the file and hands an Output to one of filter, peak
 * or vswr, which takes it by value, fills it and returns it. The Output carries the user's marker
 * in, and the rows, the final markers and the completion state out. Printing comes last, so an
 * analysis that stops early ends in a one-line failure with no partial rows on stdout.
 */
#include "Cli.h"
#include "Files.h"

#include "analysis/FilterAnalysis.h"
#include "analysis/PeakSearch.h"
#include "analysis/VswrSections.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace cli {
namespace {

// KIND is lowercased before it is looked up here, so entries must be lowercase. Any name that is
// neither peak nor vswr also needs an entry in the map inside runAnalyse, where at() would
// otherwise throw.
const QStringList kKinds = {"lowpass", "highpass", "bandpass", "bandstop", "peak", "vswr"};

// The point a marker at `freqHz` snaps to, as the window's markers do: the nearest point, the
// later one on a tie; -1 when more than half a step outside the sweep.
int markerLocation(const DatapointList &points, int64_t freqHz) {
    const size_t n = points.size();
    // A frequency of zero or less never matches a point, and an empty sweep has none to match.
    if (freqHz <= 0 || n == 0)
        return -1;
    // The half-step margin is taken from the first and last intervals separately, as the spacing
    // may differ between the ends. With a single point both steps are 0, so just its exact
    // frequency is accepted.
    const int64_t lowerStep = n > 1 ? points[1].freq - points[0].freq : 0;
    const int64_t upperStep = n > 1 ? points[n - 1].freq - points[n - 2].freq : 0;
    // Both sides are doubled so that half a step needs no division. With points at 100, 200 and
    // 300 Hz, 50 Hz passes (100 + 100 is not below 200) while 49 Hz gives 198 and returns -1; at
    // the top, 350 Hz passes and 351 Hz does not.
    if (2 * freqHz + lowerStep < 2 * points[0].freq ||
        2 * freqHz - upperStep > 2 * points[n - 1].freq)
        return -1;
    int best = 0;
    // The <= lets a later point replace an equally near one: 150 Hz between 100 and 200 Hz gives
    // index 1, not 0.
    for (size_t i = 1; i < n; ++i)
        if (std::llabs(points[i].freq - freqHz) <= std::llabs(points[size_t(best)].freq - freqHz))
            best = int(i);
    return best;
}

// What an analysis hands back for printing. When complete is false, stopText holds the reason and
// runAnalyse prints none of the rows.
struct Output {
    std::vector<std::pair<QString, QString>> rows; // empty label: a line of its own
    std::map<int, int64_t> markers;                // marker index -> Hz
    bool complete = true;
    QString stopText;
};

void addRow(Output &out, const QString &label, const QString &value) {
    out.rows.emplace_back(label, value);
}

Output filter(FilterKind kind, const TouchstoneData &data, Output out) {
    // The count test comes first because operator[] would insert a marker at 0 Hz when the user
    // gave none. A location of -1 stands both for no marker and for one outside the sweep.
    const int location = out.markers.count(0) ? markerLocation(data.s11, out.markers[0]) : -1;
    const QStringList names = {"Marker 1", "Marker 2", "Marker 3"};
    const FilterResult r = analyseFilter(kind, data.s11, data.s21, location, names);
    for (const auto &[label, value] : filterRows(kind, r))
        addRow(out, label, value);
    // Moves overwrite the marker the user gave, or add new ones, so the map ends with the final
    // positions. Indexes start at 0: index 0 is printed as Marker 1.
    for (const MarkerMove &m : r.moves)
        out.markers[m.marker] = m.freqHz;
    out.complete = r.complete;
    out.stopText = r.result;
    return out;
}

// Looks up --source, searches S11 and S21 for the highest value, or the lowest with --lowest, and
// adds two rows. The source name must match in lowercase, unlike KIND.
Output peak(const CommandParser &p, const TouchstoneData &data, Output out) {
    static const std::map<QString, PeakSource> sources = {
        {"vswr", PeakSource::Vswr},
        {"resistance", PeakSource::Resistance},
        {"reactance", PeakSource::Reactance},
        {"gain", PeakSource::Gain}};
    const QString name = p.isSet("source") ? p.value("source") : QStringLiteral("gain");
    const auto source = sources.find(name);
    if (source == sources.end())
        usageError(QStringLiteral("analyse: --source: want vswr, resistance, reactance or gain, "
                                  "got '%1'")
                       .arg(name));
    const PeakResult r = peakSearch(data.s11, data.s21, source->second, !p.isSet("lowest"));
    // Nothing found is reported through the Output, and runAnalyse turns it into a failure exit.
    if (!r.found) {
        out.complete = false;
        out.stopText = QStringLiteral("No data to analyse.");
        return out;
    }
    addRow(out, QStringLiteral("Peak frequency:"), r.frequencyText);
    addRow(out, QStringLiteral("Peak value:"), r.valueText);
    return out;
}

// Flattens the panel's rows into label and value pairs. Markers already in the Output pass through
// unchanged.
Output vswr(const CommandParser &p, const TouchstoneData &data, Output out) {
    double limit = 1.5;
    if (p.isSet("limit")) {
        // number() has already refused NaN and infinity, so the range test below sees a finite
        // value; both ends, 1 and 25, are accepted.
        limit = p.number("limit");
        // The window's limit field takes 1 to 25.
        if (limit < 1.0 || limit > 25.0)
            usageError(QStringLiteral("analyse: --limit: want 1 to 25, got '%1'")
                           .arg(p.value("limit")));
    }
    // Text rows may carry bold tags meant for the window; a terminal would show them literally, so
    // "<b>x</b>" becomes "x".
    static const QRegularExpression tags(QStringLiteral("</?b>"));
    for (const PanelRow &row : vswrRows(data.s11, limit)) {
        // An empty value makes the printer write the label alone. Rows that are neither text nor a
        // field become a pair of empty strings, which prints as a blank line.
        if (row.kind == PanelRow::Text)
            addRow(out, QString(row.label).remove(tags), QString());
        else if (row.kind == PanelRow::Field)
            addRow(out, row.label + QLatin1Char(':'), row.value);
        else
            addRow(out, QString(), QString());
    }
    return out;
}

} // namespace

int runAnalyse(const QStringList &args) {
    CommandParser p(QStringLiteral("analyse"),
                    QStringLiteral("Runs one of the analysis window's analyses on a Touchstone "
                                   "file and prints what its panel shows, one 'Label: value' "
                                   "line per row, then the markers' final frequencies."));
    p.addPositional(QStringLiteral("KIND"),
                    QStringLiteral("lowpass, highpass, bandpass, bandstop, peak or vswr"));
    p.addPositional(QStringLiteral("FILE"), QStringLiteral("Touchstone file to analyse"));
    p.addOption(QStringLiteral("marker"),
                QStringLiteral("marker 1's frequency (in the filter's pass band)"),
                QStringLiteral("F"));
    p.addOption(QStringLiteral("limit"), QStringLiteral("VSWR limit (vswr; default 1.5)"),
                QStringLiteral("V"));
    p.addOption(QStringLiteral("source"),
                QStringLiteral("peak: vswr, resistance, reactance or gain (default)"),
                QStringLiteral("SOURCE"));
    p.addOption(QStringLiteral("lowest"), QStringLiteral("peak: the lowest value, not the highest"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print the rows and markers as JSON"));
    p.parse(args, 2);
    // Position 0 holds the command name, so KIND is at 1 and FILE at 2, although parse() was told
    // to expect 2.
    const QString kind = p.positionals().at(1).toLower();
    if (!kKinds.contains(kind))
        usageError(QStringLiteral("analyse: unknown analysis '%1': want %2")
                       .arg(p.positionals().at(1), kKinds.join(QStringLiteral(", "))));
    Output out;
    // The marker is stored before the analysis is chosen, so with peak or vswr it is printed back
    // as given.
    if (p.isSet("marker"))
        out.markers[0] = p.frequency(QStringLiteral("marker"));
    const TouchstoneData data = readTouchstone(p.positionals().at(2));

    if (kind == QLatin1String("peak"))
        out = peak(p, data, out);
    else if (kind == QLatin1String("vswr"))
        out = vswr(p, data, out);
    else {
        static const std::map<QString, FilterKind> kinds = {{"lowpass", FilterKind::LowPass},
                                                            {"highpass", FilterKind::HighPass},
                                                            {"bandpass", FilterKind::BandPass},
                                                            {"bandstop", FilterKind::BandStop}};
        out = filter(kinds.at(kind), data, out);
    }
    // Line breaks in the reason become spaces to keep the error to one line. failure() throws, so
    // nothing below runs.
    if (!out.complete)
        failure(out.stopText.replace(QLatin1Char('\n'), QLatin1Char(' ')));

    if (p.isSet(QStringLiteral("json"))) {
        QJsonArray rows;
        for (const auto &[label, value] : out.rows)
            rows.append(QJsonArray{label, value});
        QJsonObject markers;
        // JSON numbers are doubles here, which hold whole hertz exactly up to 2^53.
        for (const auto &[index, freq] : out.markers)
            markers.insert(QStringLiteral("Marker %1").arg(index + 1), double(freq));
        printJson(QJsonObject{{QStringLiteral("analysis"), kind},
                              {QStringLiteral("rows"), rows},
                              {QStringLiteral("markers"), markers}});
        return Success;
    }
    for (const auto &[label, value] : out.rows) {
        // Field labels already end in a colon, so a space is all that is needed before the value.
        const QString line = value.isEmpty() ? label : label + QLatin1Char(' ') + value;
        std::printf("%s\n", line.toLocal8Bit().constData());
    }
    for (const auto &[index, freq] : out.markers)
        std::printf("Marker %d: %lld Hz\n", index + 1, static_cast<long long>(freq));
    return Success;
}

} // namespace cli
