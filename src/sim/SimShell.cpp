// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimShell.h"

#include "sim/AnalyserModel.h"
#include "sim/Screen.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace {

// Answers the text shell's commands: handle() turns one received line into a ShellReply holding
// the echo, the body, a delay, a number of flood bytes and a drop mark, for the caller to send.
// When board_ is set, a BoardShell writes the body instead of the plain branches here, and has
// this object at hand for readings and faults. Between commands, control() changes the device, the
// model and the levels, while addFault() arms counters in faults_ that later replies use up.
// endReply() has to come last, as it adds the prompt and may wipe the body. No measurement is
// stored: data and screens are computed when asked for.
const QByteArray kEol = QByteArrayLiteral("\r\n");
// Has no line end, so a reply stops in the middle of a line; the body before it has to end with
// kEol for the prompt to start a line.
const QByteArray kPrompt = QByteArrayLiteral("ch> ");
// The point a data or frequency fault corrupts: mid-sweep, where a glitch is least expected.
constexpr int kFaultPoint = 50;

// Fixed notation with nine decimals and no exponent: 0.5 becomes "0.500000000", and 1e-10 becomes
// "0.000000000".
QByteArray value_text(double v) { return QByteArray::number(v, 'f', 9); }

} // namespace

// The settings are copied out of the configuration because control lines change them, while
// config_ is what a later "model" line starts from. The texts in config.faults are not armed here;
// faults enter through addFault().
SimShell::SimShell(const SimConfig &config, Dut dut)
    : config_(config)
    , model_(config.model)
    , firmware_(config.firmware)
    , capture_(config.capture)
    , raw_(config.raw)
    , noiseSigma_(config.noiseSigma)
    , scanMs_(config.scanMs)
    , dut_(std::move(dut))
    , rng_(config.seed) {
    // Built in the body rather than in the initializer list, so that the members exist before
    // *this is handed on. A model without a profile leaves board_ empty and the plain shell
    // answers.
    if (const auto profile = BoardProfile::find(config.model))
        board_ = std::make_unique<BoardShell>(*profile, config, *this);
}

// With `corrected` set, the reading leaves out the errors of AnalyserModel even when raw_ is on,
// by switching raw_ off for this one call. Noise is still added.
std::complex<double> SimShell::reading(double hz, int port, bool corrected) {
    if (!corrected)
        return reading(hz, port);
    // The old value is put back below, so later readings and calText() see the setting as it was.
    const bool raw = raw_;
    raw_ = false;
    const std::complex<double> v = reading(hz, port);
    raw_ = raw;
    return v;
}

// This and the methods after it use up one count per call, so they belong once in a reply, not
// once per point.
bool SimShell::takeBadValues() { return take(faults_.badValues, false); }
bool SimShell::takeBadFreq() { return take(faults_.badFreq, false); }
bool SimShell::takeShortScan() { return take(faults_.shortScan, false); }
// With "short-capture" given without a number the answer is true each time and no count is used.
bool SimShell::takeShortCapture() { return take(faults_.shortCapture, faults_.shortCaptureAlways); }

// Hands the text out once: the swap leaves the field empty, which means that none is waiting.
// control() refuses an empty text for that reason.
QByteArray SimShell::takeDataLine() {
    QByteArray line;
    std::swap(line, faults_.dataLine);
    return line;
}

// Held apart from the data text, so one of each can wait at the same time.
QByteArray SimShell::takeFreqLine() {
    QByteArray line;
    std::swap(line, faults_.freqLine);
    return line;
}

// An empty result means that the command may go ahead. With both faults armed once, the first
// range command gets the error and the second gets "scan?". rangeCommand() makes the same checks
// in the same order and has to be kept in step.
QByteArray SimShell::takeRangeFault(const QByteArray &verb) {
    if (take(faults_.rangeError, false))
        return "error: " + verb + " range not accepted" + kEol;
    if (take(faults_.rangeUnknown, false))
        return verb + '?' + kEol;
    return {};
}

// A new count replaces the old one: "bad-values:3" followed by "bad-values:1" leaves 1. For the
// faults that may be given without a number, the form decides between a count and a lasting state.
bool SimShell::addFault(const QString &fault, QString *error) {
    FaultText parts;
    if (!split_fault(fault, &parts, error))
        return false;
    const QString &name = parts.name;
    const bool hasCount = parts.hasCount;
    const int count = parts.count;
    if (name == QLatin1String("short-capture")) {
        // Both fields are written each time, so "short-capture:2" ends an earlier lasting fault,
        // and "short-capture:0" switches it off altogether.
        faults_.shortCaptureAlways = !hasCount;
        faults_.shortCapture = count;
        return true;
    }
    if (name == QLatin1String("echo-no-prompt")) {
        faults_.echoNoPromptAlways = !hasCount;
        faults_.echoNoPrompt = count;
        return true;
    }
    if (name == QLatin1String("prompt-before-echo")) {
        faults_.promptBeforeEchoAlways = !hasCount;
        faults_.promptBeforeEcho = count;
        return true;
    }
    // A missing number becomes -1, for endless, since 0 already means no flood in endReply().
    if (name == QLatin1String("flood")) {
        // "flood:0" also ends a flood already under way.
        faults_.flood = hasCount ? count : -1;
        // Rewritten by each flood fault, so "flood:5" after "flood:0" withdraws the request to
        // stop.
        faults_.floodStop = hasCount && count == 0;
        return true;
    }
    // Without a number this falls through to the refusal below, as there is no width to pad to.
    if (name == QLatin1String("long-lines") && hasCount) {
        faults_.longLines = count;
        return true;
    }
    // The faults from here on are plain counters; the pointer stays null for a name that is not
    // among them.
    int *target = nullptr;
    if (name == QLatin1String("bad-values"))
        target = &faults_.badValues;
    else if (name == QLatin1String("bad-freq"))
        target = &faults_.badFreq;
    else if (name == QLatin1String("no-prompt"))
        target = &faults_.noPrompt;
    else if (name == QLatin1String("drop-after"))
        target = &faults_.dropAfter;
    else if (name == QLatin1String("non-ascii"))
        target = &faults_.nonAscii;
    else if (name == QLatin1String("range-error"))
        target = &faults_.rangeError;
    else if (name == QLatin1String("range-unknown"))
        target = &faults_.rangeUnknown;
    else if (name == QLatin1String("short-scan"))
        target = &faults_.shortScan;
    // A known name without a number ends here too: "bad-values" alone is reported as unknown.
    if (!target || !hasCount) {
        if (error)
            *error = QStringLiteral("unknown fault: %1").arg(fault);
        return false;
    }
    *target = count;
    return true;
}

// Shared verbs come first, then those the board knows, then those of the plain shell. A refused
// line leaves the setting it names as it was.
bool SimShell::control(const QString &line, QString *error) {
    const QString text = line.trimmed();
    // Only the first blank divides, so the text of "data-line" or "freq-line" may contain blanks
    // itself.
    const int blank = text.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? text : text.left(blank);
    const QString arg = blank < 0 ? QString() : text.mid(blank + 1).trimmed();
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (verb == QLatin1String("dut")) {
        // Parsed into a local first: a bad text leaves the current device in place, with the
        // message set by Dut::parse().
        auto dut = Dut::parse(arg, error);
        if (!dut)
            return false;
        dut_ = std::move(*dut);
        return true;
    }
    if (verb == QLatin1String("fault")) {
        // "fault drop-after 3" and "fault drop-after:3" alike.
        QString fault = arg;
        // Only the first blank becomes a colon. "drop-after:3 4" turns into "drop-after:3:4",
        // which split_fault() refuses.
        const int space = fault.indexOf(QLatin1Char(' '));
        if (space >= 0)
            fault = fault.left(space) + QLatin1Char(':') + fault.mid(space + 1).trimmed();
        return addFault(fault, error);
    }
    if (verb == QLatin1String("data-line") || verb == QLatin1String("freq-line")) {
        if (arg.isEmpty())
            return fail(QStringLiteral("%1 needs a text").arg(verb));
        (verb == QLatin1String("data-line") ? faults_.dataLine : faults_.freqLine) = arg.toLatin1();
        return true;
    }
    if (verb == QLatin1String("model")) {
        // V2 names fail this test, as this shell does not speak their protocol.
        if (!is_sim_model(arg))
            return fail(QStringLiteral("unknown model: %1").arg(arg));
        model_ = arg;
        // Dropped before the lookup, so that a plain name returns to the plain shell. Naming the
        // same board again also starts it afresh.
        board_.reset();
        if (const auto profile = BoardProfile::find(arg)) {
            // The new board starts from the configuration given at the start, not from values set
            // by control lines since. The device, noise level, raw setting and armed faults live
            // in this object and carry over.
            SimConfig config = config_;
            config.model = arg;
            board_ = std::make_unique<BoardShell>(*profile, config, *this);
        }
        return true;
    }
    // The board gets the remaining verbs first. `known` separates a verb it refused, whose error
    // stands, from one it does not have, which goes on to the checks below.
    if (board_) {
        bool known = false;
        const bool ok = board_->control(verb, arg, error, &known);
        if (known)
            return ok;
    }
    if (verb == QLatin1String("firmware")) {
        firmware_ = arg;
        return true;
    }
    bool ok = true;
    if (verb == QLatin1String("noise")) {
        const double sigma = arg.toDouble(&ok);
        // The level is stored only after both tests, so a bad line does not disturb the noise in
        // force.
        if (!ok || !is_noise_sigma(sigma))
            return fail(QStringLiteral("bad noise: %1").arg(arg));
        noiseSigma_ = sigma;
        return true;
    }
    if (verb == QLatin1String("scan-ms")) {
        const int ms = arg.toInt(&ok);
        if (!ok || ms < 0)
            return fail(QStringLiteral("bad scan-ms: %1").arg(arg));
        scanMs_ = ms;
        return true;
    }
    if (verb == QLatin1String("raw") || verb == QLatin1String("capture")) {
        if (arg != QLatin1String("on") && arg != QLatin1String("off"))
            return fail(QStringLiteral("%1 takes on or off: %2").arg(verb, arg));
        (verb == QLatin1String("raw") ? raw_ : capture_) = arg == QLatin1String("on");
        return true;
    }
    return fail(QStringLiteral("unknown control line: %1").arg(text));
}

// Takes the first three-part number anywhere in the text; the third part is not compared.
// "0.2.3-2" and "1.0.0" know "scan"; "0.1.9" and a text without such a number do not.
bool SimShell::scanKnown() const {
    static const QRegularExpression numbers(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)"));
    const auto match = numbers.match(firmware_);
    if (!match.hasMatch())
        return false;
    const int major = match.captured(1).toInt(), minor = match.captured(2).toInt();
    return major > 0 || minor >= 2;
}

std::vector<int64_t> SimShell::frequencies() const {
    std::vector<int64_t> out(kPoints);
    // Whole hertz, rounded toward zero, so the last point can fall short of the stop: 0 to 1050
    // over 101 points gives steps of 10 and ends at 1000. A stop below the start gives a falling
    // grid, as setRange() does not order the two.
    const int64_t step = (stopHz_ - startHz_) / (kPoints - 1);
    for (int i = 0; i < kPoints; ++i)
        out[size_t(i)] = startHz_ + i * step;
    return out;
}

// Each call takes fresh readings and, with noise on, moves the random sequence on; two calls in a
// row give different values.
DatapointList SimShell::measure(int port) {
    const auto freqs = frequencies();
    DatapointList out;
    out.reserve(freqs.size());
    for (int64_t f : freqs) {
        const std::complex<double> v = reading(double(f), port);
        out.emplace_back(f, v.real(), v.imag());
    }
    return out;
}

std::complex<double> SimShell::reading(double hz, int port) {
    // Port 0 is S11 and any other number is S21; handle() has already limited the "data" command
    // to 0 and 1.
    std::complex<double> v = port == 0 ? dut_.s11(hz) : dut_.s21(hz);
    // Comes before the noise, which is thus added to what the analyser reports and is not passed
    // through its errors.
    if (raw_)
        v = port == 0 ? AnalyserModel::rawS11(hz, v) : AnalyserModel::rawS21(hz, v);
    // At 0 nothing is drawn, so noiseless readings leave the random sequence where it was; the
    // distribution also requires a deviation above 0.
    if (noiseSigma_ > 0) {
        // Two draws per reading, a whole pair of the distribution's: the sequence for a seed
        // stays that of one distribution over the whole sweep.
        std::normal_distribution<double> noise(0.0, noiseSigma_);
        v += std::complex<double>(noise(rng_), noise(rng_));
    }
    return v;
}

// Models without a branch, "unknown" among them, keep the general name, which is how a client
// meets a board that does not say what it is.
QByteArray SimShell::infoText() const {
    QByteArray board = "Vector Network Analyser";
    if (model_ == QLatin1String("nanovna"))
        board = "NanoVNA";
    else if (model_ == QLatin1String("nanovna-h"))
        board = "NanoVNA-H";
    else if (model_ == QLatin1String("nanovna-f"))
        board = "NanoVNA-F";
    return "Board: " + board + kEol + "2016-2020 Copyright, simulated by vantrel-sim" + kEol +
           "Licensed under GPL." + kEol + "Version: " + firmware_.toLatin1() + kEol +
           "Build Time: Jan  1 2020 - 00:00:00" + kEol + "Kernel: 4.0.0" + kEol +
           "Compiler: GCC 8.3.1" + kEol + "Architecture: ARMv6-M Core Variant: Cortex-M0" + kEol +
           "Port Info: Advanced kernel mode" + kEol + "Platform: STM32F072xB Entry Forward" + kEol;
}

// "scan" and "capture" are listed under the same conditions handle() uses to answer them; a change
// to one needs the other.
QByteArray SimShell::helpText() const {
    QByteArray list = "Commands: help exit info echo systime threads reset freq offset time dac"
                      " saveconfig clearconfig data frequencies port stat sweep";
    if (scanKnown())
        list += " scan";
    list += " test touchcal touchtest pause resume cal save recall trace marker edelay";
    if (captureKnown())
        list += " capture";
    list += " vbat version";
    return list + kEol;
}

QByteArray SimShell::frequencyText() {
    // Taken once before the loop, so a whole reply costs one count.
    const bool corrupt = faults_.badFreq > 0;
    if (corrupt)
        --faults_.badFreq;
    QByteArray out;
    const auto freqs = frequencies();
    for (size_t i = 0; i < freqs.size(); ++i) {
        QByteArray text = QByteArray::number(qlonglong(freqs[i]));
        // Replaces the last digit: 50000000 becomes "5000000O", the same length but no number.
        if (corrupt && i == kFaultPoint)
            text.back() = 'O';
        // A text from the control line goes over the corrupted digit. If both were armed, both are
        // spent on this reply.
        if (i == kFaultPoint && !faults_.freqLine.isEmpty())
            text = faults_.freqLine;
        out += text + kEol;
    }
    faults_.freqLine.clear();
    return out;
}

QByteArray SimShell::dataText(int port) {
    const bool corrupt = faults_.badValues > 0;
    if (corrupt)
        --faults_.badValues;
    QByteArray out;
    const DatapointList points = measure(port);
    for (size_t i = 0; i < points.size(); ++i) {
        // The sweep is already measured, so replacing a line does not shift the noise of the
        // points after it. The text from the control line wins over the bad value.
        if (i == kFaultPoint && !faults_.dataLine.isEmpty())
            out += faults_.dataLine + kEol;
        else if (corrupt && i == kFaultPoint)
            out += "9.6 0.1" + kEol;
        else
            out += value_text(points[i].re) + ' ' + value_text(points[i].im) + kEol;
    }
    // Cleared after the loop: the text serves one reply.
    faults_.dataLine.clear();
    return out;
}

// Measures both traces anew instead of drawing an earlier sweep, so with noise on the screen
// differs from the values "data" returned.
QByteArray SimShell::captureBytes() {
    QByteArray pixels = screen::render_screen(measure(0), measure(1));
    if (faults_.shortCaptureAlways || faults_.shortCapture > 0) {
        // The count is 0 while the lasting form is on, since addFault() sets it so, and must not
        // go below that.
        if (faults_.shortCapture > 0)
            --faults_.shortCapture;
        // 153600 bytes become 76800, the upper half of the screen.
        pixels.truncate(pixels.size() / 2);
    }
    return pixels;
}

// Changes the caller's counter through the reference, except when `always` is set, where the count
// plays no part.
bool SimShell::take(int &count, bool always) {
    if (always)
        return true;
    if (count <= 0)
        return false;
    --count;
    return true;
}

// The width leaves out the line end: at 10, "ok" gets eight blanks and then CR LF. Longer lines
// stay as they are, and a last line without an end is given one.
QByteArray SimShell::lengthenLines(const QByteArray &body) const {
    const int width = faults_.longLines;
    if (width <= 0 || body.isEmpty())
        return body;
    QByteArray out;
    int from = 0;
    // Lines past this much of a reply are left out: the simulator's own memory stays bounded.
    constexpr int kMaxBody = 8 << 20;
    // The size is tested before a line is added, so the result can pass 8388608 bytes by one line.
    while (from < body.size() && out.size() < kMaxBody) {
        int end = body.indexOf(kEol, from);
        if (end < 0)
            end = body.size();
        QByteArray line = body.mid(from, end - from);
        if (line.size() < width)
            line.append(QByteArray(width - line.size(), ' '));
        out += line + kEol;
        from = end + kEol.size();
    }
    return out;
}

// The raw setting read the other way round: imperfect readings are reported as calibration off.
QByteArray SimShell::calText() const {
    return raw_ ? QByteArrayLiteral("cal: off") + kEol
                : QByteArrayLiteral("cal: load open short thru isoln applied") + kEol;
}

// Works on copies and stores both at the end, so a bad stop does not leave a new start behind.
// With one argument the old stop stays in force. Words after the third are ignored.
bool SimShell::setRange(const QList<QByteArray> &args) {
    int64_t values[2] = {startHz_, stopHz_};
    for (int i = 1; i < args.size() && i <= 3; ++i) {
        const auto value = parse_si_number(QString::fromLatin1(args[i]));
        // Applies to the points argument too. The upper limit keeps llround() well inside 64 bits.
        if (!value || *value < 0 || *value > 1e12)
            return false;
        if (i <= 2)
            values[i - 1] = int64_t(std::llround(*value));
        // A points argument is accepted; the grid always has 101 points.
    }
    startHz_ = values[0];
    stopHz_ = values[1];
    return true;
}

ShellReply SimShell::handle(const QByteArray &line) {
    ShellReply reply;
    reply.echo = line + kEol;
    const QByteArray command = line.trimmed();
    // Returns before endReply(), so on a plain model an empty line uses up no fault and does not
    // count for "drop-after". A board gets its empty lines to answer itself.
    if (command.isEmpty() && !board_) {
        reply.body = kPrompt;
        return reply;
    }
    // simplified() folds runs of blanks, so no empty words arise between arguments. An empty line
    // still splits into one empty word, which keeps first() valid below.
    const QList<QByteArray> args = command.simplified().split(' ');
    const QByteArray &verb = args.first();
    QByteArray &body = reply.body;

    if (board_) {
        // The server has echoed the line byte by byte already.
        reply.echo.clear();
        body = board_->answer(line, &reply.delayMs);
    } else if (verb == "info") {
        body = infoText();
    } else if (verb == "help") {
        body = helpText();
    } else if (verb == "version") {
        body = firmware_.toLatin1() + kEol;
    } else if (verb == "frequencies") {
        body = frequencyText();
    } else if (verb == "data") {
        // A word that is no number converts to 0 and reads S11; "data 2" gets the usage line.
        const int port = args.size() > 1 ? args[1].toInt() : 0;
        body = port == 0 || port == 1 ? dataText(port) : QByteArray("usage: data [0|1]") + kEol;
    } else if (verb == "sweep" || (verb == "scan" && scanKnown())) {
        // With older firmware "scan" fails this condition and falls through to the last branch,
        // which answers "scan?".
        body = rangeCommand(args, &reply.delayMs);
    } else if (verb == "pause") {
        // Leaves the body empty, so the reply is the echo and the prompt.
        paused_ = true;
    } else if (verb == "resume") {
        paused_ = false;
    } else if (verb == "cal") {
        body = calText();
    } else if (verb == "capture" && captureKnown()) {
        body = captureBytes();
    } else {
        body = verb + '?' + kEol;
    }
    // Padding would tear up replies that are not lines of text. For a board that includes a "scan"
    // whose fourth argument has bit 0x80 set: 135 is 128 + 7 and is left alone, 7 is padded.
    if (verb != "capture" && verb != "scan_bin" &&
        !(board_ && verb == "scan" && args.size() > 4 && (args[4].toUInt() & 0x80)))
        body = lengthenLines(body);
    // After the padding, so that the prompt is not padded as if it were a line.
    endReply(reply);
    return reply;
}

QByteArray SimShell::rangeCommand(const QList<QByteArray> &args, int *delayMs) {
    const QByteArray &verb = args.first();
    // A bare "sweep" only asks for the range, so it is answered before the faults and uses none of
    // them.
    if (args.size() == 1 && verb == "sweep")
        return QByteArray::number(qlonglong(startHz_)) + ' ' +
               QByteArray::number(qlonglong(stopHz_)) + ' ' + QByteArray::number(kPoints) + kEol;
    if (faults_.rangeError > 0) {
        --faults_.rangeError;
        return "error: " + verb + " range not accepted" + kEol;
    }
    if (faults_.rangeUnknown > 0) {
        --faults_.rangeUnknown;
        return verb + '?' + kEol;
    }
    // setRange() stores the new range as part of this test; when it refuses, the old range stays
    // and no delay is set.
    if (args.size() == 1 || !setRange(args))
        return "usage: " + verb + " {start(Hz)} [stop(Hz)] [points]" + kEol;
    *delayMs = scanMs_;
    // Success has no lines of its own. The prompt comes after the delay, and the client then
    // fetches the values with "data" and "frequencies".
    return {};
}

void SimShell::endReply(ShellReply &reply) {
    QByteArray &body = reply.body;
    // Also true for -1, the endless flood. Cleared as it is handed over, so one reply carries it.
    if (faults_.flood != 0) {
        reply.floodBytes = faults_.flood;
        faults_.flood = 0;
    }
    bool prompt = true;
    // Goes before the next fault: while it applies, "prompt-before-echo" is not reached and keeps
    // its count.
    if (take(faults_.echoNoPrompt, faults_.echoNoPromptAlways)) {
        // The command is taken; nothing comes back but its echo.
        body.clear();
        prompt = false;
    } else if (take(faults_.promptBeforeEcho, faults_.promptBeforeEchoAlways)) {
        // For a board the echo was cleared in handle(), so this leaves the prompt alone in that
        // place.
        reply.echo = kPrompt + reply.echo;
        prompt = false;
    }
    // The two bytes go in before the CR LF, so the echo is still one line. With a board's empty
    // echo they open the body instead.
    if (faults_.nonAscii > 0) {
        --faults_.nonAscii;
        if (reply.echo.isEmpty())
            body.prepend("\xff\xfe");
        else
            reply.echo.insert(reply.echo.size() - kEol.size(), "\xff\xfe");
    }
    // Counts down even when the prompt was already withheld or moved above.
    if (faults_.noPrompt > 0)
        --faults_.noPrompt;
    else if (prompt)
        body += kPrompt;
    // The test for more than 0 keeps the idle state from firing. With "drop-after:2" the first
    // reply brings it to 1, and the second to 0 and sets the mark.
    if (faults_.dropAfter > 0 && --faults_.dropAfter == 0)
        reply.drop = true;
}
