// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"

#include "core/analysis/FilterAnalysis.h"
#include "core/analysis/PeakSearch.h"
#include "core/analysis/VswrSections.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace cli {
namespace {

// Runs one filter, peak or VSWR analysis on a Touchstone file and prints the result as text or
// JSON. runAnalyse parses the arguments, analyse reads the file and calls filter, peak or vswr,
// and these take an Output by value and return it filled. An Output holds the result twice, as
// text rows and as numbers, along with the markers, which the filters may move. Bad options, a
// missing S21 and an incomplete analysis end the command through usageError or failure before a
// result is printed. The kinds listed here must match those analyse can dispatch.
const QStringList kKinds = {"lowpass", "highpass", "bandpass", "bandstop", "peak", "vswr"};

// The point a marker at `freqHz` snaps to, as the window's markers do: the nearest point, the
// later one on a tie; -1 when more than half a step outside the sweep.
int markerLocation(const DatapointList &points, int64_t freqHz) {
    const size_t n = points.size();
    // Must come first: the range test below reads points[0] and points[n - 1], which an empty
    // sweep does not have.
    if (freqHz <= 0 || n == 0)
        return -1;
    // The first and the last step are taken separately, as the spacing may differ at the two ends.
    // A single point has no step, so both are 0 and just its exact frequency is accepted.
    const int64_t lowerStep = n > 1 ? points[1].freq - points[0].freq : 0;
    const int64_t upperStep = n > 1 ? points[n - 1].freq - points[n - 2].freq : 0;
    // Both sides are doubled so that half a step needs no division, which would round an odd step.
    // With points at 100, 110 and 120 Hz the test lets 95 to 125 Hz through.
    if (2 * freqHz + lowerStep < 2 * points[0].freq ||
        2 * freqHz - upperStep > 2 * points[n - 1].freq)
        return -1;
    int best = 0;
    // The <= lets a later point replace an equally near one: for 105 Hz between 100 and 110 Hz
    // both distances are 5, and index 1 wins.
    for (size_t i = 1; i < n; ++i)
        if (std::llabs(points[i].freq - freqHz) <= std::llabs(points[size_t(best)].freq - freqHz))
            best = int(i);
    return best;
}

// What an analysis hands to the printing code. It starts with at most marker 0 set, from --marker;
// the analysis adds the rest, and both output forms are made from it.
struct Output {
    std::vector<std::pair<QString, QString>> rows; // empty label: a line of its own
    // Keys count from 0 and are printed plus one. The map keeps them sorted, so the markers print
    // in ascending order.
    std::map<int, int64_t> markers;                // marker index -> Hz
    QJsonObject values;                            // the results as numbers, for --json
    // Cleared when an analysis finds no full result; analyse then ends the command with stopText,
    // so rows and values of an incomplete result are not printed.
    bool complete = true;
    QString stopText;
};

// The values of one filter edge; `suffix` ("", "_low", "_high") follows each name's stem.
void addSide(QJsonObject &values, const FilterSide &side, const QString &suffix) {
    // The suffix goes between stem and unit: "point_6db", "_high" and "_hz" give
    // point_6db_high_hz. Values that are not finite become null through jsonNumber, so the key is
    // present either way.
    const auto put = [&](const QString &stem, const QString &unit, double v) {
        values.insert(stem + suffix + unit, jsonNumber(v));
    };
    put(QStringLiteral("cutoff"), QStringLiteral("_hz"), side.cutoffHz);
    put(QStringLiteral("cutoff"), QStringLiteral("_db"), side.cutoffDb);
    put(QStringLiteral("point_6db"), QStringLiteral("_hz"), side.point6Hz);
    put(QStringLiteral("point_60db"), QStringLiteral("_hz"), side.point60Hz);
    // Inserted directly because put takes a double and would turn this flag into a number instead
    // of true or false.
    values.insert(QStringLiteral("point_60db") + suffix + QStringLiteral("_derived"),
                  side.point60Derived);
    put(QStringLiteral("rolloff"), QStringLiteral("_db_per_octave"), side.rolloffDbPerOctave);
    put(QStringLiteral("rolloff"), QStringLiteral("_db_per_decade"), side.rolloffDbPerDecade);
}

QJsonObject filterValues(FilterKind kind, const FilterResult &r) {
    QJsonObject values{{QStringLiteral("passband_db"), jsonNumber(r.levelDb)}};
    // These two have a single edge, held in r.side, and their keys get no suffix. The band filters
    // below use r.lower and r.upper instead, plus the values that need two edges.
    if (kind == FilterKind::LowPass || kind == FilterKind::HighPass) {
        addSide(values, r.side, QString());
        return values;
    }
    values.insert(QStringLiteral("center_hz"), jsonNumber(r.centerHz));
    values.insert(QStringLiteral("bandwidth_3db_hz"), jsonNumber(r.bandwidth3Hz));
    values.insert(QStringLiteral("q"), jsonNumber(r.q));
    values.insert(QStringLiteral("bandwidth_6db_hz"), jsonNumber(r.bandwidth6Hz));
    addSide(values, r.lower, QStringLiteral("_low"));
    addSide(values, r.upper, QStringLiteral("_high"));
    return values;
}

// A one-port file has no S21 for the gain and the filter analyses.
void requireS21(const TouchstoneData &data, const QString &path, const QString &what) {
    if (data.s21.empty())
        failure(QStringLiteral("'%1' has no S21 (a one-port file): %2")
                    .arg(isStandardStream(path) ? QStringLiteral("standard input") : path, what));
}

void addRow(Output &out, const QString &label, const QString &value) {
    out.rows.emplace_back(label, value);
}

// Runs the filter analysis from the point nearest marker 1, then takes over its rows, its numbers
// and the markers it moved. The caller has already made sure that S21 is present.
Output filter(FilterKind kind, const TouchstoneData &data, Output out, CrossingRule rule) {
    // count() is asked first because operator[] would insert marker 0 at 0 Hz, which would then be
    // printed as if it had been set. Without a marker, or with one outside the sweep, the location
    // is -1.
    const int location = out.markers.count(0) ? markerLocation(data.s11, out.markers[0]) : -1;
    const QStringList names = {"Marker 1", "Marker 2", "Marker 3"};
    const FilterResult r = analyseFilter(kind, data.s11, data.s21, location, names, rule);
    for (const auto &[label, value] : filterRows(kind, r))
        addRow(out, label, value);
    // Assigning through operator[] also creates markers the user did not give, so the output can
    // list more markers than --marker set.
    for (const MarkerMove &m : r.moves)
        out.markers[m.marker] = m.freqHz;
    out.values = filterValues(kind, r);
    out.complete = r.complete;
    // Stored for a complete result too, but read just when complete is false.
    out.stopText = r.result;
    return out;
}

// Finds the highest or, with --lowest, the lowest value of the chosen quantity. The source name is
// checked before the data, so a mistyped --source is a usage error whatever the file holds.
// Markers pass through unchanged.
Output peak(const CommandParser &p, const QString &path, const TouchstoneData &data, Output out) {
    static const std::map<QString, PeakSource> sources = {{"vswr", PeakSource::Vswr},
                                                          {"resistance", PeakSource::Resistance},
                                                          {"reactance", PeakSource::Reactance},
                                                          {"gain", PeakSource::Gain}};
    const QString name = p.isSet("source") ? p.value("source") : QStringLiteral("gain");
    const auto source = sources.find(name);
    if (source == sources.end())
        usageError(QStringLiteral("analyse: --source: want vswr, resistance, reactance or gain, "
                                  "got '%1'")
                       .arg(name));
    // The other three sources come from S11, so a one-port file is refused for the gain alone.
    if (source->second == PeakSource::Gain)
        requireS21(data, path,
                   QStringLiteral("the gain needs a two-port file; --source vswr, resistance "
                                  "or reactance use S11"));
    const PeakResult r = peakSearch(data.s11, data.s21, source->second, !p.isSet("lowest"));
    if (!r.found) {
        out.complete = false;
        out.stopText = QStringLiteral("No data to analyse.");
        return out;
    }
    addRow(out, QStringLiteral("Peak frequency:"), r.frequencyText);
    addRow(out, QStringLiteral("Peak value:"), r.valueText);
    // Indexed by the PeakSource value below, so the order must follow that enum; a new source
    // needs its key here and its name in the map above.
    static const char *const valueKeys[] = {"vswr", "resistance_ohm", "reactance_ohm", "gain_db"};
    out.values = {{QStringLiteral("source"), name},
                  {QStringLiteral("highest"), !p.isSet("lowest")},
                  {QStringLiteral("frequency_hz"), double(r.freqHz)},
                  {QStringLiteral("index"), r.index},
                  {QLatin1String(valueKeys[int(source->second)]), jsonNumber(r.value)}};
    return out;
}

// Gives the sections at or around the limit in both forms: vswrSections supplies the numbers and
// vswrRows the text. Both get the same data and limit, so that the two forms agree.
Output vswr(const CommandParser &p, const TouchstoneData &data, Output out) {
    double limit = 1.5;
    if (p.isSet("limit")) {
        limit = p.number("limit");
        // The window's limit field takes 1 to 25.
        if (limit < 1.0 || limit > 25.0)
            usageError(
                QStringLiteral("analyse: --limit: want 1 to 25, got '%1'").arg(p.value("limit")));
    }
    QJsonArray sections;
    for (const VswrSection &section : vswrSections(data.s11, limit)) {
        // A section's start, minimum and end are indices into data.s11, not frequencies; this
        // turns one into Hz, as a double for JSON.
        const auto hz = [&](int i) { return double(data.s11[size_t(i)].freq); };
        sections.append(QJsonObject{
            {QStringLiteral("start_hz"), hz(section.start)},
            {QStringLiteral("minimum_hz"), hz(section.minimum)},
            {QStringLiteral("minimum_vswr"), jsonNumber(data.s11[size_t(section.minimum)].vswr())},
            {QStringLiteral("end_hz"), hz(section.end)},
            {QStringLiteral("span_hz"), hz(section.end) - hz(section.start)}});
    }
    out.values = {{QStringLiteral("limit"), limit}, {QStringLiteral("sections"), sections}};
    // Matches <b> and </b>, the markup taken out of the text rows because the output is plain
    // text.
    static const QRegularExpression tags(QStringLiteral("</?b>"));
    for (const PanelRow &row : vswrRows(data.s11, limit)) {
        // A text row has its whole content in the label, so its value stays empty and runAnalyse
        // prints the label alone. Fields get the colon here, and a row of another kind becomes an
        // empty line.
        if (row.kind == PanelRow::Text)
            addRow(out, QString(row.label).remove(tags), QString());
        else if (row.kind == PanelRow::Field)
            addRow(out, row.label + QLatin1Char(':'), row.value);
        else
            addRow(out, QString(), QString());
    }
    return out;
}

// KIND, FILE and the analyses' options, with the JSON keys in the epilogue.
void addAnalyseOptions(CommandParser &p) {
    // These declarations feed the help text; the number of arguments is enforced by the count
    // runAnalyse gives to parse.
    p.addPositional(QStringLiteral("KIND"),
                    QStringLiteral("lowpass, highpass, bandpass, bandstop, peak or vswr "
                                   "(required)"));
    p.addPositional(QStringLiteral("FILE"),
                    QStringLiteral("Touchstone file to analyse (required; - reads standard "
                                   "input)"));
    p.addOption(QStringLiteral("marker"),
                QStringLiteral("marker 1's frequency, in the pass band (required by lowpass, "
                               "highpass and bandpass; optional otherwise)"),
                QStringLiteral("F"));
    p.addOption(QStringLiteral("limit"), QStringLiteral("vswr: the VSWR limit (default 1.5)"),
                QStringLiteral("V"));
    p.addOption(QStringLiteral("source"),
                QStringLiteral("peak: vswr, resistance, reactance or gain (default gain, which "
                               "needs S21)"),
                QStringLiteral("SOURCE"));
    p.addOption(QStringLiteral("lowest"),
                QStringLiteral("peak: the lowest value (default: the highest)"));
    p.addOption(QStringLiteral("nearest-point"),
                QStringLiteral("filters: put each crossing on the first sweep point past it "
                               "(default: between the two points around it, on a monotone "
                               "cubic through the gains in dB)"));
    p.addOption(QStringLiteral("json"),
                QStringLiteral("print the results as JSON: numbers under named keys with the "
                               "unit in the name, the text lines and the markers"));
    addLenientOption(p);
    p.setEpilogue(QStringLiteral(
        "JSON keys: lowpass and highpass: passband_db, cutoff_hz, cutoff_db (relative to\n"
        "the pass band), point_6db_hz, point_60db_hz, point_60db_derived,\n"
        "rolloff_db_per_octave, rolloff_db_per_decade. bandpass and bandstop: passband_db,\n"
        "center_hz, bandwidth_3db_hz, q, bandwidth_6db_hz and the edge keys with _low or\n"
        "_high after their stem (cutoff_low_hz, point_6db_high_hz, rolloff_low_db_per_octave).\n"
        "peak: source, highest, frequency_hz, index and gain_db, vswr, resistance_ohm or\n"
        "reactance_ohm. vswr: limit and sections (start_hz, minimum_hz, minimum_vswr,\n"
        "end_hz, span_hz), every section in frequency order. All: analysis, text (the lines\n"
        "printed without --json) and markers (marker, frequency_hz). A value that was not\n"
        "found is null."));
}

// Runs the analysis `kind` (checked) on the file; ends the command when it cannot complete.
Output analyse(const CommandParser &p, const QString &kind) {
    static const std::map<QString, FilterKind> filters = {{"lowpass", FilterKind::LowPass},
                                                          {"highpass", FilterKind::HighPass},
                                                          {"bandpass", FilterKind::BandPass},
                                                          {"bandstop", FilterKind::BandStop}};
    const auto filterKind = filters.find(kind);
    // The band-stop analysis can run without a marker. For peak and vswr the lookup finds nothing,
    // so they need none either.
    const bool needsMarker = filterKind != filters.end() && kind != QLatin1String("bandstop");
    // Tested before the file is read, so a missing option is reported without waiting for standard
    // input.
    if (needsMarker && !p.isSet(QStringLiteral("marker")))
        usageError(
            QStringLiteral("analyse: %1 needs --marker F, a frequency in the pass band").arg(kind));
    Output out;
    // For peak and vswr this marker has no effect on the analysis and is just printed again with
    // the result.
    if (p.isSet("marker"))
        out.markers[0] = p.frequency(QStringLiteral("marker"));
    // Position 0 is the command name and 1 the kind, so the file is at 2.
    const QString path = p.positionals().at(2);
    const TouchstoneData data = readTouchstone(path, lenient(p));

    if (kind == QLatin1String("peak")) {
        out = peak(p, path, data, out);
    } else if (kind == QLatin1String("vswr")) {
        out = vswr(p, data, out);
    } else {
        // Here filterKind is a valid iterator: runAnalyse let through just the six known kinds,
        // and the two that are not filters were handled above.
        requireS21(data, path, QStringLiteral("the filter analyses need a two-port file"));
        out = filter(filterKind->second, data, out,
                     p.isSet(QStringLiteral("nearest-point")) ? CrossingRule::NearestPoint
                                                              : CrossingRule::BetweenPoints);
    }
    // The stop text may span several lines, as a window can show it; joining them with spaces
    // keeps the error message on one line.
    if (!out.complete)
        failure(out.stopText.replace(QLatin1Char('\n'), QLatin1Char(' ')));
    return out;
}

void printAnalysisJson(const Output &out, const QString &kind, const QStringList &lines) {
    QJsonArray markers;
    for (const auto &[index, freq] : out.markers)
        markers.append(QJsonObject{{QStringLiteral("marker"), index + 1},
                                   {QStringLiteral("frequency_hz"), double(freq)}});
    // Starts from a copy of the analysis's own numbers, then adds the keys common to the kinds. An
    // analysis must not use "analysis", "text" or "markers" as a key, since insert would replace
    // its value.
    QJsonObject o = out.values;
    o.insert(QStringLiteral("analysis"), kind);
    o.insert(QStringLiteral("text"), QJsonArray::fromStringList(lines));
    o.insert(QStringLiteral("markers"), markers);
    printJson(o);
}

void printAnalysisText(const Output &out, const QStringList &lines) {
    for (const QString &line : lines)
        std::printf("%s\n", line.toLocal8Bit().constData());
    // The cast matches %lld on platforms where int64_t is long rather than long long.
    for (const auto &[index, freq] : out.markers)
        std::printf("Marker %d: %lld Hz\n", index + 1, static_cast<long long>(freq));
    flushStandardOutput();
}

} // namespace

// Checks the kind before analyse sees it, which analyse relies on. Since analyse returns just
// complete results, both printing functions can write what they get without testing it.
int runAnalyse(const QStringList &args) {
    CommandParser p(QStringLiteral("analyse"),
                    QStringLiteral("Runs one of the analysis window's analyses on a Touchstone "
                                   "file and prints what its panel shows, one 'Label: value' "
                                   "line per row, then the markers' final frequencies."));
    addAnalyseOptions(p);
    p.parse(args, 2);
    // Lower case makes "LowPass" and "lowpass" the same kind; the error below still quotes the
    // word as it was typed.
    const QString kind = p.positionals().at(1).toLower();
    if (!kKinds.contains(kind))
        usageError(QStringLiteral("analyse: unknown analysis '%1': want %2")
                       .arg(p.positionals().at(1), kKinds.join(QStringLiteral(", "))));
    const Output out = analyse(p, kind);
    QStringList lines;
    // Joins label and value with a space, as in "Peak value: 3". An empty value adds no trailing
    // space, and a row with both empty gives a blank line.
    for (const auto &[label, value] : out.rows)
        lines << (value.isEmpty() ? label : label + QLatin1Char(' ') + value);
    if (p.isSet(QStringLiteral("json")))
        printAnalysisJson(out, kind, lines);
    else
        printAnalysisText(out, lines);
    return Success;
}

} // namespace cli
