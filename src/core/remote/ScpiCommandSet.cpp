// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/ScpiCommandSet.h"

#include "core/app/About.h"
#include "core/remote/ScpiErrorQueue.h"
#include "core/remote/ScpiInstrument.h"
#include "core/sweep/SweepLimits.h"

#include <algorithm>

namespace {

// Maps parsed SCPI commands to actions on an instrument through one static table. prepare finds
// the entry, checks suffix and parameter count and updates the caller's path for the next relative
// header. mustWait then tells whether to hold the command back during a single sweep, and execute
// calls the entry's function or queues the error prepare noted. The functions work on a Call,
// which joins instrument, error queue, command and reply; when they fail, they queue an error and
// leave the reply empty.
constexpr int64_t kMinFrequencyHz = 1;
constexpr int64_t kMaxFrequencyHz = 1000000000000; // 1 THz: far above any analyser

// One part of a pattern between colons, with its brackets and '#' removed and kept as flags.
struct Node {
    QByteArray longForm;
    bool optional = false;
    bool numbered = false; // takes a numeric suffix ("MARKer<n>")
};

// "[SENSe]:FREQuency:STARt", "SYSTem:ERRor[:NEXT]": a bracketed node may be left out.
std::vector<Node> nodesOf(const char *pattern) {
    std::vector<Node> nodes;
    // Splitting at ':' tears brackets apart, so the open state is carried from part to part:
    // "SYSTem:ERRor[:NEXT]" becomes "SYSTem", "ERRor[" and "NEXT]".
    bool bracket = false;
    for (QByteArray part : QByteArray(pattern).split(':')) {
        Node n;
        if (part.startsWith('[')) {
            bracket = true;
            part.remove(0, 1);
        }
        // Set before the trailing '[' is looked at, so "ERRor[" stays mandatory and only "NEXT]"
        // becomes optional.
        n.optional = bracket;
        if (part.endsWith('[')) {
            bracket = true; // opens for the next node
            part.chop(1);
        }
        if (part.endsWith(']')) {
            bracket = false;
            part.chop(1);
        }
        // Looks at the last character, so it has to come after the brackets are cut off.
        if (part.endsWith('#')) {
            n.numbered = true;
            part.chop(1);
        }
        n.longForm = part;
        nodes.push_back(n);
    }
    return nodes;
}

// Matches typed mnemonics from `t` against nodes from `n`; the suffix of a numbered node goes
// to `suffix`, and a suffix other than 1 on any other node fails with `badSuffix`.
bool matchNodes(const ScpiCommand &c, int t, const std::vector<Node> &nodes, size_t n, int *suffix,
                bool *badSuffix) {
    // With the pattern used up, the header fits only if no typed mnemonic is left over.
    if (n == nodes.size())
        return t == c.mnemonics.size();
    const Node &node = nodes[n];
    // First tries to use the typed mnemonic on this node, then, at the end, to skip the node.
    // "FREQ:STAR" does not fit SENSe, skips it as optional and matches from FREQuency on.
    if (t < c.mnemonics.size() && scpi_mnemonic_is(c.mnemonics[t], node.longForm.constData())) {
        const int typed = c.suffixes[t];
        // On a plain node 1 means the same as no suffix (-1): "SENS1:FREQ:STAR" matches,
        // "SENS2:FREQ:STAR" does not.
        if (node.numbered || typed == -1 || typed == 1) {
            if (matchNodes(c, t + 1, nodes, n + 1, suffix, badSuffix)) {
                // Stored only after the rest has matched, so a failed attempt leaves the caller's
                // default in place.
                if (node.numbered && typed != -1)
                    *suffix = typed;
                return true;
            }
        } else if (matchNodes(c, t + 1, nodes, n + 1, suffix, badSuffix)) {
            *badSuffix = true;
            // The rest of the header fitted, so the suffix alone is wrong; the flag lets prepare
            // report that instead of an unknown header.
            return false;
        }
    }
    // Skipping moves on in the pattern but not in the typed header.
    return node.optional && matchNodes(c, t, nodes, n + 1, suffix, badSuffix);
}

QByteArray number(int64_t value) { return QByteArray::number(qlonglong(value)); }

} // namespace

// All that a table function gets to work with, since it can capture nothing itself. It holds
// references to the instrument, the queue and the prepared command, so it must not outlive
// execute.
struct ScpiCommandSet::Call {
    ScpiInstrument &instrument;
    ScpiErrorQueue &errors;
    const ScpiCommand &command;
    int suffix;
    ScpiReply reply;

    void answer(const QByteArray &line) {
        reply.hasLine = true;
        reply.line = line;
    }
    void fail(int code, const QString &detail = {}) { errors.push(code, detail); }
    // Needs a parameter to be present. prepare guarantees one for the settings that read it; a
    // query may come without, which is why parameterChoice tests first.
    const QString &parameter() const { return command.parameters.front(); }
    // S11 or S21 from the first parameter, S11 without one; false (error queued) otherwise.
    bool parameterChoice(bool *s21) {
        *s21 = false;
        if (command.parameters.isEmpty())
            return true;
        const QString p = command.parameters.front().toUpper();
        if (p == QLatin1String("S11"))
            return true;
        if (p == QLatin1String("S21")) {
            *s21 = true;
            return true;
        }
        fail(scpi_error::IllegalParameterValue, QStringLiteral("S11 or S21"));
        return false;
    }
    // Queues one error and returns false when the text does not parse or is out of range. By then
    // hz may hold the refused value, so callers use it only on true.
    bool frequency(int64_t *hz) {
        const int error = scpi_parse_frequency(parameter(), hz);
        if (error != 0) {
            fail(error);
            return false;
        }
        if (*hz < kMinFrequencyHz || *hz > kMaxFrequencyHz) {
            fail(scpi_error::DataOutOfRange, QStringLiteral("1 Hz to 1 THz"));
            return false;
        }
        return true;
    }
    // Works like frequency, with both limits allowed and named in the error text.
    bool integer(int64_t low, int64_t high, int64_t *value) {
        const int error = scpi_parse_integer(parameter(), value);
        if (error != 0) {
            fail(error);
            return false;
        }
        if (*value < low || *value > high) {
            fail(scpi_error::DataOutOfRange, QStringLiteral("%1 to %2").arg(low).arg(high));
            return false;
        }
        return true;
    }
    // Settings stay as they are under a continuous sweep, as the window's fields do.
    bool settingsFree() {
        // Both conditions count: with continuous mode on but no sweep running, settings may
        // change. Single sweeps need no test here, as the setting commands wait for their end
        // through mustWait.
        if (instrument.continuous() && instrument.sweeping()) {
            fail(scpi_error::SettingsConflict, QStringLiteral("a continuous sweep runs"));
            return false;
        }
        return true;
    }
};

// One row of the command table. In the pattern, brackets mark nodes that may be left out and '#' a
// place for a number. A false settable or queryable goes with a null function: prepare checks the
// flag, and execute then calls without testing the pointer.
struct ScpiCommandSet::Entry {
    const char *pattern;
    bool settable;
    bool queryable;
    bool waits; // for the end of a single sweep
    const char *help;
    void (*set)(Call &);
    void (*query)(Call &);
};

// Built on the first call and searched from the top, the first match winning. Prepared keeps an
// index into it. For *WAI and the setting form of *OPC the function is empty: their whole effect
// is the waits flag.
const std::vector<ScpiCommandSet::Entry> &ScpiCommandSet::tree() {
    using C = ScpiCommandSet::Call;
    static const std::vector<Entry> entries = {
        {"*IDN", false, true, false, "maker, model, serial number and version", nullptr,
         [](C &c) { c.answer(QByteArray("Vantrel,Vantrel,0,") + about::version); }},
        {"*RST", true, false, false,
         "stop any sweep; a single sweep of 1 MHz to 800 MHz, 1 segment of 101 points, no "
         "averaging",
         [](C &c) { c.instrument.reset(); }, nullptr},
        {"*CLS", true, false, false, "empty this connection's error queue",
         [](C &c) { c.errors.clear(); }, nullptr},
        {"*OPC", true, true, true, "*OPC? answers 1 once no single sweep runs", [](C &) {},
         [](C &c) { c.answer("1"); }},
        {"*WAI", true, false, true, "wait until no single sweep runs", [](C &) {}, nullptr},
        {"[SENSe]:FREQuency:STARt", true, true, true, "start frequency in Hz",
         [](C &c) {
             int64_t hz = 0;
             // The conflict is tested before the parameter is parsed, so a refused command queues
             // one error, not two.
             if (!c.settingsFree() || !c.frequency(&hz))
                 return;
             // The range is set as a whole, so the other end is read first and handed back
             // unchanged.
             ScpiInstrument::Range r = c.instrument.range();
             r.startHz = hz;
             c.instrument.setRange(r);
         },
         [](C &c) { c.answer(number(c.instrument.range().startHz)); }},
        {"[SENSe]:FREQuency:STOP", true, true, true, "stop frequency in Hz",
         [](C &c) {
             int64_t hz = 0;
             if (!c.settingsFree() || !c.frequency(&hz))
                 return;
             ScpiInstrument::Range r = c.instrument.range();
             r.stopHz = hz;
             c.instrument.setRange(r);
         },
         [](C &c) { c.answer(number(c.instrument.range().stopHz)); }},
        {"[SENSe]:FREQuency:CENTer", true, true, true, "centre frequency in Hz (span kept)",
         [](C &c) {
             int64_t hz = 0;
             if (!c.settingsFree() || !c.frequency(&hz))
                 return;
             const ScpiInstrument::Range r = c.instrument.range();
             const int64_t span = r.stopHz - r.startHz;
             // The stop is the new start plus the full span, so halving an odd span loses nothing:
             // centre 100 with span 5 gives 98 to 103.
             const ScpiInstrument::Range moved{hz - span / 2, hz - span / 2 + span};
             // frequency checked the centre alone, but the ends can still leave the range: centre
             // 10 with span 40 would start at -10.
             if (moved.startHz < kMinFrequencyHz || moved.stopHz > kMaxFrequencyHz) {
                 c.fail(scpi_error::DataOutOfRange, QStringLiteral("the span reaches below 1 Hz"));
                 return;
             }
             c.instrument.setRange(moved);
         },
         [](C &c) {
             const ScpiInstrument::Range r = c.instrument.range();
             // Rounds as the setting does, so the centre reads back as it was set: 98 to 103 gives
             // 98 + 2 = 100.
             c.answer(number(r.startHz + (r.stopHz - r.startHz) / 2));
         }},
        {"[SENSe]:FREQuency:SPAN", true, true, true, "span in Hz (centre kept)",
         [](C &c) {
             int64_t hz = 0;
             if (!c.settingsFree() || !c.frequency(&hz))
                 return;
             const ScpiInstrument::Range r = c.instrument.range();
             // Rounds as CENTer does: 98 to 103 has centre 100, and a new span of 10 makes it 95
             // to 105.
             const int64_t centre = r.startHz + (r.stopHz - r.startHz) / 2;
             const ScpiInstrument::Range spread{centre - hz / 2, centre - hz / 2 + hz};
             if (spread.startHz < kMinFrequencyHz || spread.stopHz > kMaxFrequencyHz) {
                 c.fail(scpi_error::DataOutOfRange, QStringLiteral("the span reaches below 1 Hz"));
                 return;
             }
             c.instrument.setRange(spread);
         },
         [](C &c) {
             const ScpiInstrument::Range r = c.instrument.range();
             c.answer(number(r.stopHz - r.startHz));
         }},
        {"[SENSe]:FREQuency:DATA", false, true, true,
         "the shown sweep's frequencies in Hz, comma-separated", nullptr,
         [](C &c) {
             // The reply shares ownership of this copy, so the points stay unchanged while they
             // are sent, even if a new sweep replaces the shown one. The frequencies are those of
             // the S11 list.
             auto data = std::make_shared<const DatapointList>(c.instrument.sweepData().first);
             if (data->empty()) {
                 c.fail(scpi_error::DataCorruptOrStale, QStringLiteral("no sweep data"));
                 return;
             }
             // No line is set here: the reply carries the points themselves and the kind of output
             // wanted.
             c.reply.stream = ScpiReply::Stream::Frequencies;
             c.reply.points = std::move(data);
         }},
        {"[SENSe]:SWEep:POINts", true, true, true, "points per segment",
         [](C &c) {
             int64_t points = 0;
             // Asked for on each command, because the limits depend on the analyser connected at
             // the time.
             const auto limits = c.instrument.pointsLimits();
             if (c.settingsFree() && c.integer(limits.first, limits.second, &points))
                 c.instrument.setPointsPerSegment(int(points));
         },
         [](C &c) { c.answer(number(c.instrument.pointsPerSegment())); }},
        {"[SENSe]:SWEep:SEGMents", true, true, true, "segments per sweep",
         [](C &c) {
             int64_t segments = 0;
             if (c.settingsFree() && c.integer(1, sweep_limits::kMaxSegments, &segments))
                 c.instrument.setSegments(int(segments));
         },
         [](C &c) { c.answer(number(c.instrument.segments())); }},
        {"[SENSe]:AVERage:COUNt", true, true, true,
         "readings averaged per segment (1: no averaging; not with continuous sweeps)",
         [](C &c) {
             int64_t count = 0;
             if (!c.settingsFree() || !c.integer(1, sweep_limits::kMaxAverages, &count))
                 return;
             // Needed besides settingsFree, which lets settings through while continuous mode is
             // on but idle. INITiate:CONTinuous makes the opposite check, so neither order of
             // commands combines the two modes.
             if (count > 1 && c.instrument.continuous()) {
                 c.fail(scpi_error::SettingsConflict,
                        QStringLiteral("continuous sweeps are not averaged"));
                 return;
             }
             c.instrument.setAverages(int(count));
         },
         [](C &c) { c.answer(number(c.instrument.averages())); }},
        {"INITiate[:IMMediate]", true, false, true, "start one sweep (the window shows it)",
         [](C &c) {
             // Tested here so that a missing analyser is reported as HardwareMissing; a reason
             // from startSweep becomes the general ExecutionError.
             if (!c.instrument.connected()) {
                 c.fail(scpi_error::HardwareMissing, QStringLiteral("no analyser connected"));
                 return;
             }
             // This command waits for single sweeps, so a sweep still running at this point is a
             // continuous one.
             if (c.instrument.sweeping()) {
                 c.fail(scpi_error::InitIgnored, QStringLiteral("a continuous sweep runs"));
                 return;
             }
             const QString why = c.instrument.startSweep();
             if (!why.isEmpty())
                 c.fail(scpi_error::ExecutionError, why);
         },
         nullptr},
        {"INITiate:CONTinuous", true, true, true,
         "ON: sweep continuously (starting now); OFF: end after the sweep under way",
         [](C &c) {
             bool on = false;
             const int error = scpi_parse_boolean(c.parameter(), &on);
             if (error != 0) {
                 c.fail(error);
                 return;
             }
             // The counterpart of the check in AVERage:COUNt; OFF passes whatever the count.
             if (on && c.instrument.averages() > 1) {
                 c.fail(scpi_error::SettingsConflict,
                        QStringLiteral("continuous sweeps are not averaged"));
                 return;
             }
             // The mode is set before the start, so the worker finds it on from the beginning.
             c.instrument.setContinuous(on);
             // Without an analyser the mode is just kept and no error queued. A continuous sweep
             // already running is not started a second time.
             if (on && c.instrument.connected() && !c.instrument.sweeping()) {
                 const QString why = c.instrument.startSweep();
                 if (!why.isEmpty())
                     c.fail(scpi_error::ExecutionError, why);
             }
         },
         [](C &c) { c.answer(c.instrument.continuous() ? "1" : "0"); }},
        {"ABORt", true, false, false, "stop the sweep after the segment under way",
         [](C &c) { c.instrument.abortSweep(); }, nullptr},
        {"CALCulate:DATA", false, true, true,
         "S11|S21: the shown sweep's values, comma-separated real,imaginary pairs", nullptr,
         [](C &c) {
             bool s21 = false;
             if (!c.parameterChoice(&s21))
                 return;
             // Both lists arrive as copies, so the chosen one can be moved into the reply without
             // copying it again.
             auto lists = c.instrument.sweepData();
             auto data =
                 std::make_shared<const DatapointList>(std::move(s21 ? lists.second : lists.first));
             if (data->empty()) {
                 c.fail(scpi_error::DataCorruptOrStale, QStringLiteral("no sweep data"));
                 return;
             }
             c.reply.stream = ScpiReply::Stream::Values;
             c.reply.points = std::move(data);
         }},
        {"CALCulate:MARKer#:X", true, true, true, "marker <n>'s frequency in Hz",
         [](C &c) {
             int64_t hz = 0;
             // Does not ask settingsFree: a marker only picks the point to read, so it may move
             // during a continuous sweep.
             if (c.frequency(&hz))
                 c.instrument.setMarkerFrequency(c.suffix, hz);
         },
         [](C &c) { c.answer(number(c.instrument.markerFrequency(c.suffix))); }},
        {"CALCulate:MARKer#:Y", false, true, true,
         "[S11|S21]: real,imaginary at the point nearest marker <n>", nullptr,
         [](C &c) {
             bool s21 = false;
             if (!c.parameterChoice(&s21))
                 return;
             // Has to stay a named local, as data refers into it until the answer is built.
             const auto lists = c.instrument.sweepData();
             const DatapointList &data = s21 ? lists.second : lists.first;
             if (data.empty()) {
                 c.fail(scpi_error::DataCorruptOrStale, QStringLiteral("no sweep data"));
                 return;
             }
             const int64_t hz = c.instrument.markerFrequency(c.suffix);
             // The nearest point; between two, the lower one.
             auto at = std::lower_bound(data.begin(), data.end(), hz,
                                        [](const Datapoint &p, int64_t f) { return p.freq < f; });
             // lower_bound finds the first point at or above hz and needs rising frequencies. Past
             // the last point, that last one is taken. With points at 100 and 200, a marker at 150
             // gives 50 <= 50 and takes 100; at 151, 51 <= 49 fails and 200 stays.
             if (at == data.end())
                 --at;
             else if (at != data.begin() && hz - (at - 1)->freq <= at->freq - hz)
                 --at;
             std::string text = scpi_number(at->re);
             text += ',';
             scpi_append_number(text, at->im);
             c.answer(QByteArray::fromStdString(text));
         }},
        {"CALibration:STATe", false, true, true,
         "[S11|S21]: 1 when the program's calibration corrects it", nullptr,
         [](C &c) {
             bool s21 = false;
             if (!c.parameterChoice(&s21))
                 return;
             const auto state = c.instrument.calibrated();
             c.answer((s21 ? state.second : state.first) ? "1" : "0");
         }},
        {"SYSTem:ERRor[:NEXT]", false, true, false,
         "the oldest error of this connection (0,\"No error\" when none)", nullptr,
         [](C &c) { c.answer(c.errors.pop().toUtf8()); }},
        {"SYSTem:ERRor:COUNt", false, true, false, "errors waiting in this connection's queue",
         nullptr, [](C &c) { c.answer(number(c.errors.size())); }},
        {"SYSTem:DEVice", false, true, true, "the analyser's board and firmware version", nullptr,
         [](C &c) {
             const auto device = c.instrument.device();
             // An empty board name is how device says that nothing is connected.
             if (device.first.isEmpty()) {
                 c.fail(scpi_error::HardwareMissing, QStringLiteral("no analyser connected"));
                 return;
             }
             c.answer((scpi_quote(device.first) + QLatin1Char(',') + scpi_quote(device.second))
                          .toUtf8());
         }},
    };
    return entries;
}

ScpiCommandSet::ScpiCommandSet(ScpiInstrument &instrument)
    : instrument_(instrument) {}

ScpiCommandSet::~ScpiCommandSet() = default;

// Neither runs the command nor queues an error; a failure is noted in the result for execute to
// report in its turn. The path is read and then replaced, so the commands of a message have to be
// prepared in order.
ScpiCommandSet::Prepared ScpiCommandSet::prepare(const ScpiCommand &command, Path *path) const {
    Prepared p;
    p.command = command;
    const std::vector<Entry> &entries = tree();
    // Returns the index of the first entry that fits, or -1. badSuffix is not cleared between
    // entries or between the two searches; it matters only when nothing fits in the end.
    auto find = [&](const ScpiCommand &c, bool *badSuffix) {
        for (size_t i = 0; i < entries.size(); ++i) {
            const char *pattern = entries[i].pattern;
            const bool common = pattern[0] == '*';
            // The star is left out of the comparison, so this test keeps a common command such as
            // *RST apart from a tree header spelled RST.
            if (common != c.common)
                continue;
            // The default when no number is typed: "CALC:MARK:X" means marker 1.
            int suffix = 1;
            if (matchNodes(c, 0, nodesOf(pattern + (common ? 1 : 0)), 0, &suffix, badSuffix)) {
                p.suffix = suffix;
                return int(i);
            }
        }
        return -1;
    };
    bool badSuffix = false;
    // Common commands neither use nor change the path: in "SENS:FREQ:STAR 1MHz;*WAI;STOP 2MHz" the
    // STOP still belongs to SENS:FREQ.
    if (command.common) {
        p.entry = find(command, &badSuffix);
    } else {
        // Relative to the previous command's path first, as SCPI reads it; from the root when
        // that names nothing ("SENS:FREQ:STAR 1MHz;INIT" is meant as two root commands).
        if (!command.absolute && !path->mnemonics.isEmpty()) {
            ScpiCommand relative = command;
            // After "SENS:FREQ:STAR", "STOP" is tried as SENS:FREQ:STOP. Suffixes are joined the
            // same way, because matchNodes reads both lists by one index.
            relative.mnemonics = path->mnemonics + command.mnemonics;
            relative.suffixes = path->suffixes + command.suffixes;
            p.entry = find(relative, &badSuffix);
            if (p.entry >= 0)
                p.command = relative;
        }
        if (p.entry < 0)
            p.entry = find(command, &badSuffix);
        if (p.entry >= 0) {
            // The next path is the full header that matched, less its last mnemonic: SENS:FREQ
            // after "SENS:FREQ:STAR", empty after "INIT". A header that matches nothing leaves the
            // old path, while one refused by the checks below has already changed it.
            path->mnemonics = p.command.mnemonics;
            path->suffixes = p.command.suffixes;
            path->mnemonics.removeLast();
            path->suffixes.removeLast();
        }
    }
    if (p.entry < 0) {
        p.error = badSuffix ? scpi_error::HeaderSuffixOutOfRange : scpi_error::UndefinedHeader;
        return p;
    }
    const Entry &e = entries[size_t(p.entry)];
    // A header known only in its other form counts as undefined, such as "ABOR?" or "*IDN" without
    // the question mark.
    if (command.query ? !e.queryable : !e.settable) {
        p.error = scpi_error::UndefinedHeader;
        return p;
    }
    // The upper limit holds only for patterns with a '#': with 16 markers, MARK0 and MARK17 are
    // refused. The marker functions count on this, as they use the number as an index.
    if (p.suffix < 1 ||
        (QByteArray(e.pattern).contains('#') && p.suffix > instrument_.markerCount())) {
        p.error = scpi_error::HeaderSuffixOutOfRange;
        return p;
    }
    // Which commands take a parameter: every setting but the common ones, ABORt and INITiate;
    // queries only where they choose S11 or S21.
    const QByteArray pattern(e.pattern);
    // Compares the table's own spelling, case included, so "CALC" does not cover "CALibration" and
    // both are listed.
    const bool choice = pattern.startsWith("CALC") || pattern.startsWith("CALibration");
    // The bracket in "INITiate[" tells INITiate[:IMMediate], which takes nothing, from
    // INITiate:CONTinuous, which needs a value.
    const bool takesParameter = command.query
                                    ? choice
                                    : !(pattern.startsWith('*') || pattern.startsWith("ABOR") ||
                                        pattern.startsWith("INITiate["));
    const int given = command.parameters.size();
    // One parameter is the most a command takes. A query may leave it out, as parameterChoice then
    // means S11; a setting may not.
    if (given > (takesParameter ? 1 : 0))
        p.error = scpi_error::ParameterNotAllowed;
    else if (given == 0 && takesParameter && !command.query)
        p.error = scpi_error::MissingParameter;
    return p;
}

// A refused command does not wait, as it only has an error to report. Continuous sweeps are not
// waited for either: they go on until told to stop, and INITiate:CONTinuous OFF must get through
// to do so. The answer reflects this moment and can be asked for again.
bool ScpiCommandSet::mustWait(const Prepared &prepared) const {
    if (prepared.entry < 0 || prepared.error != 0)
        return false;
    return tree()[size_t(prepared.entry)].waits && instrument_.sweeping() &&
           !instrument_.continuous();
}

ScpiReply ScpiCommandSet::execute(const Prepared &prepared, ScpiErrorQueue &errors) {
    // Has to come before the table is read, since entry is negative when no header matched.
    if (prepared.error != 0) {
        errors.push(prepared.error);
        return {};
    }
    const Entry &e = tree()[size_t(prepared.entry)];
    Call call{instrument_, errors, prepared.command, prepared.suffix, {}};
    // prepare has made sure that the form asked for exists, so the pointer called here is not
    // null.
    if (prepared.command.query)
        e.query(call);
    else
        e.set(call);
    // A member of a local is copied on return unless it is moved explicitly.
    return std::move(call.reply);
}

// Made from the table, so a new entry is listed without further work. "CALCulate:MARKer#:X"
// appears as "CALCulate:MARKer<n>:X, CALCulate:MARKer<n>:X?", with its help on the next line.
QString ScpiCommandSet::helpText() {
    QString text;
    for (const Entry &e : tree()) {
        QString name =
            QString::fromLatin1(e.pattern).replace(QLatin1Char('#'), QStringLiteral("<n>"));
        QString forms;
        if (e.settable && e.queryable)
            forms = name + QStringLiteral(", ") + name + QLatin1Char('?');
        else
            forms = e.queryable ? name + QLatin1Char('?') : name;
        text += QStringLiteral("  %1\n      %2\n").arg(forms, QString::fromLatin1(e.help));
    }
    return text;
}
