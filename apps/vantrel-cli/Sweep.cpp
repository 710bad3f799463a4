// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Device.h"
#include "Files.h"
#include "Output.h"
#include "StandardOptions.h"
#include "SweepChecks.h"
#include "SweepOptions.h"

#include "core/app/AppState.h"
#include "core/app/RawSweep.h"
#include "core/app/TerminationSignals.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationStore.h"
#include "core/calibration/Reversal.h"
#include "core/hardware/NanoVNA.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/rf/RFTools.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SweepWorker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

// Starts out as a success; only an error signal from the worker changes it.
struct SweepResult {
    bool ok = true;
    bool fatal = false; // the port is lost
    QString error;
};

// SIGINT or SIGTERM while the command runs: the sweep stops, the analyser is left sweeping the
// range on its own, and the command ends without a file.
struct Interruption {
    TerminationSignals signals;
    int caught = 0;
    QElapsedTimer since;
    bool portInterrupted = false;
};

// How long an interrupted sweep may take to end by itself (it then sends the reset itself)
// before the exchange it waits in is cut short.
constexpr int kInterruptGraceMs = 1000;

// Runs one sweep on the worker's thread pool exactly as the program does, waiting for its end.
SweepResult runOneSweep(AppState &state, const QString &start, const QString &stop,
                        const QString &segments, bool progress, Interruption &interruption) {
    SweepWorker &worker = *state.worker;
    SweepResult result;
    QEventLoop loop;
    QObject context;
    QObject::connect(&worker.signals, &WorkerSignals::sweepError, &context, [&] {
        result = {false, false, worker.errorMessage()};
    });
    QObject::connect(&worker.signals, &WorkerSignals::fatalSweepError, &context, [&] {
        result = {false, true, worker.errorMessage()};
    });
    QObject::connect(&worker.signals, &WorkerSignals::updated, &context, [&] {
        if (progress)
            std::fprintf(stderr, "\rSweeping: %3d %%", int(worker.percentage.load()));
    });
    // The early failure of a sweep sends no "finished": also end when the pool is idle.
    QTimer idle;
    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        if (state.threadpool.activeThreadCount() == 0)
            loop.quit();
        else if (interruption.caught && !interruption.portInterrupted &&
                 interruption.since.elapsed() > kInterruptGraceMs) {
            interruption.portInterrupted = true;
            state.serial.interrupt();
        }
    });
    QObject::connect(&interruption.signals, &TerminationSignals::received, &context,
                     [&] { worker.stopped = true; });
    idle.start(20);

    worker.stopped = false;
    worker.setInputs(start, stop, segments);
    state.threadpool.start(&worker);
    loop.exec();
    state.threadpool.waitForDone();
    // Deliver the signals the worker queued just before it ended.
    QCoreApplication::sendPostedEvents();
    if (progress)
        std::fprintf(stderr, "\n");
    return result;
}

// "name_20260131-170509-123Z.s2p" beside `path`: UTC to the millisecond, so the names of a
// run sort in the order written (also across a change of daylight saving time); never the name
// of an existing file. The folder stays as it was typed ("log.s2p" gives no "./").
QString timestamped(const QString &path) {
    static QDateTime last;
    QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfo info(path);
    const QString folder = path.left(path.size() - info.fileName().size());
    for (;;) {
        if (last.isValid() && now <= last)
            now = last.addMSecs(1); // the clock stepped back, or two names in one millisecond
        last = now;
        const QString name = folder + info.completeBaseName() + QLatin1Char('_') +
                             now.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")) +
                             QStringLiteral("Z.") + info.suffix();
        if (!QFileInfo::exists(name))
            return name;
    }
}

// Ends the command after SIGINT or SIGTERM: the sweep has stopped; unless it said so itself,
// the analyser is told to sweep the range on its own again ("sweep", "resume"), each command
// waiting at most an exchange's time-out. Then the signal ends the process as it would have.
[[noreturn]] void endInterrupted(AppState &state, const QString &port, int64_t startHz,
                                 int64_t stopHz, Interruption &interruption) {
    state.threadpool.waitForDone();
    if (interruption.portInterrupted) {
        close_serial_port(state);
        if (open_serial_port(state, port) && state.vna)
            state.vna->resetSweep(startHz, stopHz);
    }
    if (state.vna)
        state.vna->leave();
    close_serial_port(state);
    std::fprintf(stderr, "vantrel-cli: interrupted; no file written\n");
    std::fflush(stderr);
    const int signalNumber = interruption.caught;
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);
}

// The worker's advice names the program's settings screen; here the option does that job.
QString withCliHint(QString message) {
    message.replace(QStringLiteral("You can disable data validation on the device settings "
                                   "screen."),
                    QStringLiteral("You can disable data validation with --no-validate."));
    return message;
}

// The summary and exit code of a run: 0 when every sweep was written, 3 when some were, 1 when
// none was. Every sweep not written is named, also those a failure kept from running.
int endOfRun(const std::vector<bool> &written, const QString &stopError, bool unattended,
             bool json) {
    const int total = int(written.size());
    QList<int> missed;
    for (int i = 0; i < total; ++i)
        if (!written[size_t(i)])
            missed << i + 1;
    const int count = total - missed.size();
    if (json && (total > 1 || unattended)) {
        QJsonArray numbers;
        for (int n : missed)
            numbers.append(n);
        // Unwritten, it is told at the end; the run's own report comes first.
        writeJsonLine(QJsonObject{{QStringLiteral("written"), count},
                                  {QStringLiteral("sweeps"), total},
                                  {QStringLiteral("missed"), numbers}});
    }
    const QString summary = sweepSummary(count, total, missed);
    if (missed.isEmpty()) {
        if (unattended)
            std::fprintf(stderr, "vantrel-cli: %s\n", summary.toLocal8Bit().constData());
        return Success;
    }
    if (count > 0) {
        if (!stopError.isEmpty())
            std::fprintf(stderr, "vantrel-cli: %s\n", stopError.toLocal8Bit().constData());
        throw Exit{Partial, summary};
    }
    if (total > 1 || unattended)
        std::fprintf(stderr, "vantrel-cli: %s\n", summary.toLocal8Bit().constData());
    failure(stopError.isEmpty() ? QStringLiteral("no sweep was written") : stopError);
}

} // namespace

// --bandwidth and --power, on an analyser that has them.
void applyBoardSettings(VNA &vna, int bandwidthHz, int power) {
    if (bandwidthHz <= 0 && power < 0)
        return;
    auto *shell = dynamic_cast<NanoVNA *>(&vna);
    QString error;
    if (bandwidthHz > 0 && !(shell ? shell->setBandwidth(bandwidthHz, &error)
                                   : (error = QStringLiteral("The %1 has no IF bandwidth "
                                                             "setting.")
                                                  .arg(vna.name),
                                      false)))
        failure(QStringLiteral("sweep: --bandwidth: %1").arg(error));
    if (power >= 0 &&
        !(shell ? shell->setPower(power, &error)
                : (error = QStringLiteral("The %1 has no output power setting.").arg(vna.name),
                   false)))
        failure(QStringLiteral("sweep: --power: %1").arg(error));
}

// Once: a device correction under ours, and a range beyond the board's own.
void warnAboutBoard(const VNA &vna, const QString &start, const QString &stop) {
    const auto *shell = dynamic_cast<const NanoVNA *>(&vna);
    if (shell && shell->deviceCorrectionUnder())
        warning(board_range::device_correction_note(vna.name));
    const bool standard = start.isEmpty() || stop.isEmpty();
    const int64_t startHz = standard ? SweepWorker::StandardStartHz : parseFrequency(start);
    const int64_t stopHz = standard ? SweepWorker::StandardStopHz : parseFrequency(stop);
    // A range that cannot be sent is refused by the sweep itself.
    if (!board_range::argument_refusal(startHz, stopHz, vna.capabilities()).isEmpty())
        return;
    const QString beyond = board_range::beyond_warning(startHz, stopHz, vna.capabilities());
    if (!beyond.isEmpty())
        warning(beyond);
}

// Asks on the terminal for the device to be turned round; false when the user stops.
bool askForReversal() {
    std::fprintf(stderr, "Turn the device round (its port 2 on the analyser's port 0), then "
                         "press Enter to sweep again, or type q and Enter to stop: ");
    std::fflush(stderr);
    char line[256];
    if (!std::fgets(line, sizeof line, stdin))
        return false;
    return QString::fromLocal8Bit(line).trimmed().toLower() != QLatin1String("q");
}

namespace {

// --port and the range: start, stop, segments, points per segment.
void addRangeOptions(CommandParser &p) {
    addPortOption(p);
    p.addOption(QStringLiteral("start"),
                QStringLiteral("start frequency, e.g. 1MHz (default: without --start or --stop "
                               "the standard range 1 MHz to 800 MHz is swept)"),
                QStringLiteral("F"));
    p.addOption(QStringLiteral("stop"),
                QStringLiteral("stop frequency, e.g. 30MHz (default: as for --start)"),
                QStringLiteral("F"));
    p.addOption(QStringLiteral("segments"),
                QStringLiteral("number of segments (default 1, at most 10000), each of the "
                               "points per segment"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("points-per-segment"),
                QStringLiteral("points per segment: 101 (default); up to the analyser's own "
                               "limit: 401 on a NanoVNA-H4, on V2-class analysers 1024 (V2_0 to "
                               "V2 Plus) or 65536 (V2 Plus4); max: the most the analyser sweeps"),
                QStringLiteral("N|max"));
}

// How the points are laid out, read and corrected: log spacing, averaging, validation,
// calibration, offset delay.
void addReadingOptions(CommandParser &p) {
    p.addOption(QStringLiteral("log"),
                QStringLiteral("space the points evenly in log frequency (each segment linear, "
                               "every point within 1 % of a true log grid; more segments than "
                               "--segments are swept where the range needs them)"));
    p.addOption(QStringLiteral("average"),
                QStringLiteral("readings per segment to average, at most 1000 (default: one "
                               "reading, no averaging)"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("discard"),
                QStringLiteral("readings per point dropped as outliers before averaging "
                               "(default 0; needs --average)"),
                QStringLiteral("K"));
    p.addOption(QStringLiteral("no-validate"),
                QStringLiteral("accept values outside -9.5..9.5 without re-reading (default: "
                               "such values are read again)"));
    p.addOption(QStringLiteral("calibration"),
                QStringLiteral("calibration file to apply (default none: the analyser's own "
                               "values)"),
                QStringLiteral("FILE.cal"));
    p.addOption(QStringLiteral("offset-delay"), QStringLiteral("offset delay in ps (default 0)"),
                QStringLiteral("PS"));
}

// The analyser's own settings: its averaging, output power and IF bandwidth.
void addAnalyserOptions(CommandParser &p) {
    p.addOption(QStringLiteral("device-average"),
                QStringLiteral("the V2-class analyser's own averaging of each point, 1 to 255 "
                               "(default: as the analyser has it); multiplies the measuring "
                               "time, also with --average"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("power"),
                QStringLiteral("the analyser's output power setting, 0 to 3, or auto on the "
                               "text shell (default: as the analyser has it)"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("bandwidth"),
                QStringLiteral("IF bandwidth in Hz, set on the analyser before sweeping (the "
                               "nearest it offers; text-shell analysers with the setting; "
                               "default: as the analyser has it)"),
                QStringLiteral("HZ"));
}

// Where and how often the sweeps are written.
void addOutputOptions(CommandParser &p) {
    p.addOption(QStringLiteral("output"),
                QStringLiteral("file to write (required; - writes standard output)"),
                QStringLiteral("FILE"));
    addFormatOption(p, {QStringLiteral("s1p"), QStringLiteral("s2p"), QStringLiteral("csv")});
    p.addOption(QStringLiteral("repeat"),
                QStringLiteral("sweep N times, each to a file named with a UTC time stamp "
                               "(default 1)"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("interval"),
                QStringLiteral("seconds between repeated sweeps (default 0)"),
                QStringLiteral("SECONDS"));
    p.addOption(QStringLiteral("json"),
                QStringLiteral("print one JSON line per sweep as it ends ({\"sweep\", \"file\", "
                               "\"points\"} or {\"sweep\", \"missed\"}), then {\"written\", "
                               "\"sweeps\", \"missed\"}"));
    p.addOption(QStringLiteral("reverse"),
                QStringLiteral("sweep twice, asking on the terminal to turn the device round "
                               "between the passes, and write all four S-parameters (needs a "
                               "two-port --calibration and an S2P output)"));
}

// What the sweep command's options ask for, checked before anything is opened.
struct SweepCommand {
    QString output;
    DataFormat format = DataFormat::S1P;
    SweepRequest request;
    QString segments; // the segment count as the worker's segment field takes it
    int repeat = 1;
    double interval = 0.0; // seconds between repeated sweeps
    bool averaging = false;
    int averages = 0;
    bool reverse = false;
    double reconnect = -1.0; // seconds; negative: no reconnection
    bool json = false;
};

// --reverse sweeps twice with a person turning the device round in between.
void checkReverseUsage(const CommandParser &p, const SweepCommand &command) {
    if (!p.isSet(QStringLiteral("calibration")))
        usageError(QStringLiteral("sweep: --reverse needs a two-port --calibration"));
    if (command.format != DataFormat::S2P)
        usageError(QStringLiteral("sweep: --reverse writes four S-parameters, so the output "
                                  "must be an S2P file"));
    if (command.repeat > 1)
        usageError(QStringLiteral("sweep: --reverse and --repeat do not go together"));
    if (!isatty(STDIN_FILENO))
        usageError(QStringLiteral("sweep: --reverse asks on the terminal for the device to "
                                  "be turned round, but standard input is not a terminal"));
}

SweepCommand checkedSweepCommand(const CommandParser &p) {
    SweepCommand c;
    c.reconnect = reconnectSeconds(p);
    c.output = p.required(QStringLiteral("output"));
    c.format = dataFormat(p, c.output, true);
    checkJsonBeside(p, c.output);
    c.request = checkedSweepRequest(p);
    c.segments = QString::number(c.request.segments);
    c.repeat = p.isSet(QStringLiteral("repeat")) ? p.wholeNumber(QStringLiteral("repeat"), 1) : 1;
    if (c.repeat > 1 && isStandardStream(c.output))
        usageError(QStringLiteral("sweep: --repeat writes one file per sweep: give a file name, "
                                  "not -"));
    c.interval = p.isSet(QStringLiteral("interval")) ? p.number(QStringLiteral("interval")) : 0.0;
    if (c.interval < 0)
        usageError(QStringLiteral("sweep: --interval must not be negative"));
    c.averaging = p.isSet(QStringLiteral("average"));
    c.averages = c.averaging ? checkedAverages(p) : 0;
    if (p.isSet(QStringLiteral("discard")) && !c.averaging)
        usageError(QStringLiteral("sweep: --discard goes with --average"));
    c.reverse = p.isSet(QStringLiteral("reverse"));
    if (c.reverse)
        checkReverseUsage(p, c);
    c.json = p.isSet(QStringLiteral("json"));
    return c;
}

// The calibration (null without --calibration), the offset delay and the averaging, set on the
// worker as the program's windows set them.
std::shared_ptr<const Calibration> prepareWorker(AppState &state, const CommandParser &p,
                                                 const SweepCommand &command) {
    std::shared_ptr<const Calibration> calibration;
    if (p.isSet(QStringLiteral("calibration"))) {
        calibration = loadCalibrationFile(p, p.value(QStringLiteral("calibration")));
        state.calibration.publish(calibration);
    }
    applyInterpolateOption(p, *state.worker);
    // Only the reversed pass's combination corrects anew: the raw lists' memory is saved
    // otherwise.
    state.worker->keepRawLists = command.reverse;
    if (p.isSet(QStringLiteral("offset-delay")))
        state.worker->offsetDelay = offset_delay_seconds(p.number(QStringLiteral("offset-delay")));
    if (command.averaging) {
        const int discard =
            p.isSet(QStringLiteral("discard")) ? p.wholeNumber(QStringLiteral("discard"), 0) : 0;
        if (discard >= command.averages)
            usageError(QStringLiteral("sweep: --discard must be smaller than --average"));
        state.worker->setAveraging(true, QString::number(command.averages),
                                   QString::number(discard));
    }
    return calibration;
}

// The analyser settings asked for; 0 or -1 where the analyser's own stays.
struct AnalyserOptions {
    int deviceAverage = 0;
    bool validate = true;
    int bandwidthHz = 0;
    int power = -1;
};

AnalyserOptions checkedAnalyserOptions(const CommandParser &p) {
    AnalyserOptions o;
    o.deviceAverage = p.isSet(QStringLiteral("device-average"))
                          ? p.wholeNumber(QStringLiteral("device-average"), 1)
                          : 0;
    if (o.deviceAverage > 255)
        usageError(
            QStringLiteral("sweep: --device-average: at most 255, got %1").arg(o.deviceAverage));
    o.validate = !p.isSet(QStringLiteral("no-validate"));
    o.bandwidthHz =
        p.isSet(QStringLiteral("bandwidth")) ? p.wholeNumber(QStringLiteral("bandwidth"), 1) : 0;
    if (p.isSet(QStringLiteral("power"))) {
        o.power = p.value(QStringLiteral("power")).trimmed() == QLatin1String("auto")
                      ? NanoVNA::AutomaticPower
                      : p.wholeNumber(QStringLiteral("power"), 0);
        if (o.power > 3 && o.power != NanoVNA::AutomaticPower)
            usageError(QStringLiteral("sweep: --power: 0 to 3, got %1 (auto on the text shell)")
                           .arg(p.value(QStringLiteral("power"))));
    }
    return o;
}

// Connects, sets the points per segment and the analyser's own settings, and tells the worker
// how to lay out the segments.
void setUpAnalyser(AppState &state, const CommandParser &p, const SweepRequest &request,
                   const AnalyserOptions &options) {
    const std::shared_ptr<VNA> vna = connectAnalyser(state, p, options.validate);
    const QString port = p.value(QStringLiteral("port"));
    const int points = request.points > 0 ? request.points : vna->maxSegmentPoints();
    if (!vna->setSegmentPoints(points))
        failure(QStringLiteral("sweep: the analyser on '%1' measures %2 to %3 points per "
                               "segment, not %4")
                    .arg(port)
                    .arg(vna->minSegmentPoints())
                    .arg(vna->maxSegmentPoints())
                    .arg(points));
    if (auto *v2 = dynamic_cast<NanoVNA_V2 *>(vna.get())) {
        if (options.bandwidthHz > 0)
            failure(QStringLiteral("sweep: --bandwidth needs a text-shell analyser with the "
                                   "setting; the one on '%1' is a %2")
                        .arg(port, vna->name));
        if (options.power == NanoVNA::AutomaticPower)
            usageError(QStringLiteral("sweep: --power: auto is the text shell's; a V2-class "
                                      "analyser takes 0 to 3"));
        if (options.deviceAverage > 0)
            v2->setDeviceAveraging(options.deviceAverage);
        if (options.power >= 0)
            v2->setOutputPower(options.power);
    } else {
        if (options.deviceAverage > 0)
            failure(QStringLiteral("sweep: --device-average needs a V2-class analyser; the one "
                                   "on '%1' is a %2")
                        .arg(port, vna->name));
        applyBoardSettings(*vna, options.bandwidthHz, options.power);
    }
    warnAboutBoard(*vna, request.start, request.stop);
    state.worker->pointsPerSegment = points;
    state.worker->logSpacing = p.isSet(QStringLiteral("log"));
}

// One run of the command with its analyser connected: its sweeps, the signals that end them,
// and the range the analyser is left sweeping.
struct SweepSession {
    SweepSession(AppState &state, const CommandParser &parser, const SweepCommand &command,
                 bool validate);
    SweepResult sweepOnce() {
        return runOneSweep(state, command.request.start, command.request.stop, command.segments,
                           progress, interruption);
    }
    // Ends the command after a SIGINT or SIGTERM.
    void stopIfInterrupted() {
        if (interruption.caught)
            endInterrupted(state, parser.value(QStringLiteral("port")), resetStartHz, resetStopHz,
                           interruption);
    }

    AppState &state;
    const CommandParser &parser;
    const SweepCommand &command;
    const bool validate;
    const bool progress = isatty(STDERR_FILENO);
    Interruption interruption;
    int64_t resetStartHz = SweepWorker::StandardStartHz;
    int64_t resetStopHz = SweepWorker::StandardStopHz;
};

SweepSession::SweepSession(AppState &appState, const CommandParser &commandParser,
                           const SweepCommand &sweepCommand, bool validateInput)
    : state(appState)
    , parser(commandParser)
    , command(sweepCommand)
    , validate(validateInput) {
    QObject::connect(&interruption.signals, &TerminationSignals::received, [this](int number) {
        if (interruption.caught)
            return;
        interruption.caught = number;
        interruption.since.start();
    });
    const QString &start = command.request.start, &stop = command.request.stop;
    if (!start.isEmpty() && !stop.isEmpty()) {
        resetStartHz = parseFrequency(start);
        resetStopHz = parseFrequency(stop);
    }
}

// The sweep's line on stdout: JSON, or the file and its points unless it went to stdout.
void reportWritten(bool json, int sweep, const QString &path, int points) {
    if (json)
        printJson(QJsonObject{{QStringLiteral("sweep"), sweep},
                              {QStringLiteral("file"), path},
                              {QStringLiteral("points"), points}});
    else if (!isStandardStream(path))
        std::printf("%s (%d points)\n", path.toLocal8Bit().constData(), points);
    flushStandardOutput();
}

// --reverse: a pass, the device turned round, a second pass, and the four S-parameters the two
// give with the two-port calibration.
int sweepReversed(SweepSession &session, const Calibration &calibration) {
    const CommandParser &p = session.parser;
    if (!calibration.isValid2Port())
        failure(QStringLiteral("sweep: --reverse needs a two-port calibration, and '%1' is "
                               "one-port")
                    .arg(p.value(QStringLiteral("calibration"))));
    std::pair<DatapointList, DatapointList> passes[2];
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && !askForReversal())
            failure(QStringLiteral("sweep: stopped before the reversed pass; nothing "
                                   "written"));
        session.stopIfInterrupted();
        const SweepResult result = session.sweepOnce();
        session.stopIfInterrupted();
        if (!result.ok)
            failure(QStringLiteral("sweep failed: %1").arg(withCliHint(result.error).simplified()));
        passes[pass] = raw_sweep_with_delay(session.state);
    }
    const bool interpolate = session.state.worker->interpolateCalibration;
    warnOutsideCalibration(calibration, passes[0].first, interpolate);
    QString error;
    const auto full = combine_reversed(calibration, passes[0].first, passes[0].second,
                                       passes[1].first, passes[1].second, interpolate, &error);
    if (!full)
        failure(QStringLiteral("sweep: the two passes cannot be combined: %1").arg(error));
    TouchstoneData data;
    data.s11 = full->s11, data.s21 = full->s21, data.s12 = full->s12, data.s22 = full->s22;
    const QString &output = session.command.output;
    reportWritten(session.command.json, 1, output, writeData(output, DataFormat::S2P, data));
    return Success;
}

// The pause between repeated sweeps; a signal ends it at once.
void waitInterval(Interruption &interruption, double seconds) {
    QEventLoop wait;
    QTimer::singleShot(int(std::min(seconds * 1000, 2e9)), &wait, &QEventLoop::quit);
    QObject::connect(&interruption.signals, &TerminationSignals::received, &wait,
                     &QEventLoop::quit);
    if (!interruption.caught)
        wait.exec();
}

// What a failed sweep of a run leaves: empty when the run goes on with its next sweep,
// otherwise why it ends.
QString afterFailedSweep(SweepSession &session, const SweepResult &result, int run) {
    const SweepCommand &command = session.command;
    if (result.fatal)
        close_serial_port(session.state); // as the program does when the cable is pulled
    const QString message = withCliHint(result.error).simplified();
    if (command.repeat == 1 && command.reconnect < 0)
        return QStringLiteral("sweep failed: %1").arg(message);
    std::fprintf(stderr, "vantrel-cli: sweep %d of %d not written: %s\n", run + 1, command.repeat,
                 message.toLocal8Bit().constData());
    if (command.json)
        printJson(
            QJsonObject{{QStringLiteral("sweep"), run + 1}, {QStringLiteral("missed"), message}});
    if (command.reconnect >= 0 && result.fatal)
        return waitForPort(session.state, session.parser.value(QStringLiteral("port")),
                           command.reconnect, session.validate);
    return QString();
}

// Writes the sweep just made and says so; false, with `stopError` set, when the run cannot go
// on (a full disk would fail the next files too; nobody hears of the next sweeps either).
bool writeSweep(SweepSession &session, const SweepSnapshot &shown, const QString &path, int run,
                QString &stopError) {
    int pointsWritten = 0;
    try {
        pointsWritten = writeData(path, session.command.format, *shown.s11, *shown.s21);
    } catch (const Exit &e) {
        stopError = e.message;
        return false;
    }
    try {
        reportWritten(session.command.json, run + 1, path, pointsWritten);
    } catch (const Exit &e) {
        stopError = e.message;
    }
    return true;
}

// The sweeps of a run, each to its file; then the summary and the exit code.
int sweepRepeated(SweepSession &session, const Calibration *calibration) {
    const SweepCommand &command = session.command;
    AppState &state = session.state;
    std::vector<bool> written(size_t(command.repeat), false);
    QString stopError;          // what ended the run before its last sweep
    bool warnedOutside = false; // says what warnIfBeyondCalibration would say, and more
    for (int run = 0; run < command.repeat && stopError.isEmpty(); ++run) {
        if (run > 0 && command.interval > 0)
            waitInterval(session.interruption, command.interval);
        session.stopIfInterrupted();
        if (!state.serial.isOpen()) {
            stopError = QStringLiteral("the analyser's port is closed: %1").arg(lastLoggedError());
            break;
        }
        const SweepResult result = session.sweepOnce();
        session.stopIfInterrupted();
        if (!result.ok) {
            stopError = afterFailedSweep(session, result, run);
            continue;
        }
        // Written from the store's snapshot itself: a million points are not copied first.
        const SweepSnapshotPtr shown = state.snapshot();
        if (calibration && run == 0)
            warnedOutside = warnOutsideCalibration(*calibration, *shown->s11,
                                                   state.worker->interpolateCalibration);
        const QString path = command.repeat > 1 ? timestamped(command.output) : command.output;
        written[size_t(run)] = writeSweep(session, *shown, path, run, stopError);
    }
    if (!warnedOutside)
        warnIfBeyondCalibration(*state.worker);
    return endOfRun(written, stopError, command.reconnect >= 0, command.json);
}

} // namespace

int runSweep(const QStringList &args) {
    CommandParser p(
        QStringLiteral("sweep"),
        QStringLiteral("Sweeps a range in segments as the program does and writes S1P, S2P or "
                       "CSV (by the extension of --output, or --format). Segments have 101 "
                       "points unless --points-per-segment asks for more, up to the analyser's "
                       "own limit (401 on a NanoVNA-H4, 1024 on V2-class analysers). Empty "
                       "--start or --stop sweeps the standard range 1 MHz to 800 MHz."));
    addRangeOptions(p);
    addAnalyserOptions(p);
    addReadingOptions(p);
    addOutputOptions(p);
    addLenientOption(p);
    addStandardOptions(p);
    addS21CorrectionOption(p);
    addInterpolateOption(p);
    addReconnectOption(p);
    p.setEpilogue(QStringLiteral(
        "Exit codes: 0 every sweep written; 3 a --repeat run wrote some of its sweeps but not\n"
        "all; 1 no sweep written, or a device or file failure; 2 a usage error. A run that\n"
        "misses sweeps ends with the line \"N of M sweeps written; missed: ...\" on stderr,\n"
        "naming every sweep not written."));
    p.parse(args);

    const SweepCommand command = checkedSweepCommand(p);
    checkWritable(command.repeat > 1 ? timestamped(command.output) : command.output);
    AppState state;
    const std::shared_ptr<const Calibration> calibration = prepareWorker(state, p, command);
    const AnalyserOptions options = checkedAnalyserOptions(p);
    setUpAnalyser(state, p, command.request, options);
    SweepSession session(state, p, command, options.validate);
    if (command.reverse)
        return sweepReversed(session, *calibration);
    return sweepRepeated(session, calibration.get());
}

} // namespace cli
