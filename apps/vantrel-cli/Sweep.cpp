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

int runSweep(const QStringList &args) {
    CommandParser p(
        QStringLiteral("sweep"),
        QStringLiteral("Sweeps a range in segments as the program does and writes S1P, S2P or "
                       "CSV (by the extension of --output, or --format). Segments have 101 "
                       "points unless --points-per-segment asks for more, up to the analyser's "
                       "own limit (401 on a NanoVNA-H4, 1024 on V2-class analysers). Empty "
                       "--start or --stop sweeps the standard range 1 MHz to 800 MHz."));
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
    const double reconnect = reconnectSeconds(p);

    const QString output = p.required(QStringLiteral("output"));
    const DataFormat format = dataFormat(p, output, true);
    checkJsonBeside(p, output);
    const SweepRequest request = checkedSweepRequest(p);
    const QString &start = request.start, &stop = request.stop;
    const QString segments = QString::number(request.segments);
    const int repeat =
        p.isSet(QStringLiteral("repeat")) ? p.wholeNumber(QStringLiteral("repeat"), 1) : 1;
    if (repeat > 1 && isStandardStream(output))
        usageError(QStringLiteral("sweep: --repeat writes one file per sweep: give a file name, "
                                  "not -"));
    const double interval =
        p.isSet(QStringLiteral("interval")) ? p.number(QStringLiteral("interval")) : 0.0;
    if (interval < 0)
        usageError(QStringLiteral("sweep: --interval must not be negative"));
    const bool averaging = p.isSet(QStringLiteral("average"));
    const int averages = averaging ? checkedAverages(p) : 0;
    if (p.isSet(QStringLiteral("discard")) && !averaging)
        usageError(QStringLiteral("sweep: --discard goes with --average"));

    const bool reverse = p.isSet(QStringLiteral("reverse"));
    if (reverse) {
        if (!p.isSet(QStringLiteral("calibration")))
            usageError(QStringLiteral("sweep: --reverse needs a two-port --calibration"));
        if (format != DataFormat::S2P)
            usageError(QStringLiteral("sweep: --reverse writes four S-parameters, so the output "
                                      "must be an S2P file"));
        if (repeat > 1)
            usageError(QStringLiteral("sweep: --reverse and --repeat do not go together"));
        if (!isatty(STDIN_FILENO))
            usageError(QStringLiteral("sweep: --reverse asks on the terminal for the device to "
                                      "be turned round, but standard input is not a terminal"));
    }
    checkWritable(repeat > 1 ? timestamped(output) : output);

    AppState state;
    std::shared_ptr<const Calibration> calibration;
    if (p.isSet(QStringLiteral("calibration"))) {
        calibration = loadCalibrationFile(p, p.value(QStringLiteral("calibration")));
        state.calibration.publish(calibration);
    }
    applyInterpolateOption(p, *state.worker);
    // Only the reversed pass's combination corrects anew: the raw lists' memory is saved
    // otherwise.
    state.worker->keepRawLists = reverse;
    if (p.isSet(QStringLiteral("offset-delay")))
        state.worker->offsetDelay = offset_delay_seconds(p.number(QStringLiteral("offset-delay")));
    if (averaging) {
        const int discard =
            p.isSet(QStringLiteral("discard")) ? p.wholeNumber(QStringLiteral("discard"), 0) : 0;
        if (discard >= averages)
            usageError(QStringLiteral("sweep: --discard must be smaller than --average"));
        state.worker->setAveraging(true, QString::number(averages), QString::number(discard));
    }

    const int deviceAverage = p.isSet(QStringLiteral("device-average"))
                                  ? p.wholeNumber(QStringLiteral("device-average"), 1)
                                  : 0;
    if (deviceAverage > 255)
        usageError(
            QStringLiteral("sweep: --device-average: at most 255, got %1").arg(deviceAverage));

    const bool validate = !p.isSet(QStringLiteral("no-validate"));
    const int bandwidth =
        p.isSet(QStringLiteral("bandwidth")) ? p.wholeNumber(QStringLiteral("bandwidth"), 1) : 0;
    int power = -1;
    if (p.isSet(QStringLiteral("power"))) {
        power = p.value(QStringLiteral("power")).trimmed() == QLatin1String("auto")
                    ? NanoVNA::AutomaticPower
                    : p.wholeNumber(QStringLiteral("power"), 0);
        if (power > 3 && power != NanoVNA::AutomaticPower)
            usageError(QStringLiteral("sweep: --power: 0 to 3, got %1 (auto on the text shell)")
                           .arg(p.value(QStringLiteral("power"))));
    }
    const std::shared_ptr<VNA> vna = connectAnalyser(state, p, validate);
    const int points = request.points > 0 ? request.points : vna->maxSegmentPoints();
    if (!vna->setSegmentPoints(points))
        failure(QStringLiteral("sweep: the analyser on '%1' measures %2 to %3 points per "
                               "segment, not %4")
                    .arg(p.value(QStringLiteral("port")))
                    .arg(vna->minSegmentPoints())
                    .arg(vna->maxSegmentPoints())
                    .arg(points));
    if (auto *v2 = dynamic_cast<NanoVNA_V2 *>(vna.get())) {
        if (bandwidth > 0)
            failure(QStringLiteral("sweep: --bandwidth needs a text-shell analyser with the "
                                   "setting; the one on '%1' is a %2")
                        .arg(p.value(QStringLiteral("port")), vna->name));
        if (power == NanoVNA::AutomaticPower)
            usageError(QStringLiteral("sweep: --power: auto is the text shell's; a V2-class "
                                      "analyser takes 0 to 3"));
        if (deviceAverage > 0)
            v2->setDeviceAveraging(deviceAverage);
        if (power >= 0)
            v2->setOutputPower(power);
    } else {
        if (deviceAverage > 0)
            failure(QStringLiteral("sweep: --device-average needs a V2-class analyser; the one "
                                   "on '%1' is a %2")
                        .arg(p.value(QStringLiteral("port")), vna->name));
        applyBoardSettings(*vna, bandwidth, power);
    }
    warnAboutBoard(*vna, start, stop);
    state.worker->pointsPerSegment = points;
    state.worker->logSpacing = p.isSet(QStringLiteral("log"));
    const bool progress = isatty(STDERR_FILENO);
    Interruption interruption;
    QObject::connect(&interruption.signals, &TerminationSignals::received, [&](int signalNumber) {
        if (interruption.caught)
            return;
        interruption.caught = signalNumber;
        interruption.since.start();
    });
    const int64_t resetStart =
        start.isEmpty() || stop.isEmpty() ? SweepWorker::StandardStartHz : parseFrequency(start);
    const int64_t resetStop =
        start.isEmpty() || stop.isEmpty() ? SweepWorker::StandardStopHz : parseFrequency(stop);
    const auto stopIfInterrupted = [&] {
        if (interruption.caught)
            endInterrupted(state, p.value(QStringLiteral("port")), resetStart, resetStop,
                           interruption);
    };
    const bool json = p.isSet(QStringLiteral("json"));

    if (reverse) {
        if (!calibration->isValid2Port())
            failure(QStringLiteral("sweep: --reverse needs a two-port calibration, and '%1' is "
                                   "one-port")
                        .arg(p.value(QStringLiteral("calibration"))));
        std::pair<DatapointList, DatapointList> passes[2];
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1 && !askForReversal())
                failure(QStringLiteral("sweep: stopped before the reversed pass; nothing "
                                       "written"));
            stopIfInterrupted();
            const SweepResult result =
                runOneSweep(state, start, stop, segments, progress, interruption);
            stopIfInterrupted();
            if (!result.ok)
                failure(
                    QStringLiteral("sweep failed: %1").arg(withCliHint(result.error).simplified()));
            passes[pass] = raw_sweep_with_delay(state);
        }
        const bool interpolate = state.worker->interpolateCalibration;
        warnOutsideCalibration(*calibration, passes[0].first, interpolate);
        QString error;
        const auto full = combine_reversed(*calibration, passes[0].first, passes[0].second,
                                           passes[1].first, passes[1].second, interpolate, &error);
        if (!full)
            failure(QStringLiteral("sweep: the two passes cannot be combined: %1").arg(error));
        TouchstoneData data;
        data.s11 = full->s11, data.s21 = full->s21, data.s12 = full->s12, data.s22 = full->s22;
        const int pointsWritten = writeData(output, DataFormat::S2P, data);
        if (json)
            printJson(QJsonObject{{QStringLiteral("sweep"), 1},
                                  {QStringLiteral("file"), output},
                                  {QStringLiteral("points"), pointsWritten}});
        else if (!isStandardStream(output))
            std::printf("%s (%d points)\n", output.toLocal8Bit().constData(), pointsWritten);
        flushStandardOutput();
        return Success;
    }

    std::vector<bool> written(size_t(repeat), false);
    QString stopError;          // what ended the run before its last sweep
    bool warnedOutside = false; // says what warnIfBeyondCalibration would say, and more
    for (int run = 0; run < repeat; ++run) {
        if (run > 0 && interval > 0) {
            // A signal ends the wait at once.
            QEventLoop wait;
            QTimer::singleShot(int(std::min(interval * 1000, 2e9)), &wait, &QEventLoop::quit);
            QObject::connect(&interruption.signals, &TerminationSignals::received, &wait,
                             &QEventLoop::quit);
            if (!interruption.caught)
                wait.exec();
        }
        stopIfInterrupted();
        if (!state.serial.isOpen()) {
            stopError = QStringLiteral("the analyser's port is closed: %1").arg(lastLoggedError());
            break;
        }
        const SweepResult result =
            runOneSweep(state, start, stop, segments, progress, interruption);
        stopIfInterrupted();
        if (!result.ok) {
            if (result.fatal)
                close_serial_port(state); // as the program does when the cable is pulled
            const QString message = withCliHint(result.error).simplified();
            if (repeat == 1 && reconnect < 0) {
                stopError = QStringLiteral("sweep failed: %1").arg(message);
                break;
            }
            std::fprintf(stderr, "vantrel-cli: sweep %d of %d not written: %s\n", run + 1, repeat,
                         message.toLocal8Bit().constData());
            if (json)
                printJson(QJsonObject{{QStringLiteral("sweep"), run + 1},
                                      {QStringLiteral("missed"), message}});
            if (reconnect >= 0 && result.fatal) {
                stopError =
                    waitForPort(state, p.value(QStringLiteral("port")), reconnect, validate);
                if (!stopError.isEmpty())
                    break;
            }
            continue;
        }
        // Written from the store's snapshot itself: a million points are not copied first.
        const SweepSnapshotPtr shown = state.snapshot();
        const DatapointList &s11 = *shown->s11, &s21 = *shown->s21;
        if (calibration && run == 0)
            warnedOutside =
                warnOutsideCalibration(*calibration, s11, state.worker->interpolateCalibration);
        const QString path = repeat > 1 ? timestamped(output) : output;
        int pointsWritten = 0;
        try {
            pointsWritten = writeData(path, format, s11, s21);
        } catch (const Exit &e) {
            stopError = e.message; // a full disk: the next files would fail as well
            break;
        }
        written[size_t(run)] = true;
        try {
            if (json)
                printJson(QJsonObject{{QStringLiteral("sweep"), run + 1},
                                      {QStringLiteral("file"), path},
                                      {QStringLiteral("points"), pointsWritten}});
            else if (!isStandardStream(path))
                std::printf("%s (%d points)\n", path.toLocal8Bit().constData(), pointsWritten);
            flushStandardOutput();
        } catch (const Exit &e) {
            stopError = e.message; // nobody hears of the next sweeps either
            break;
        }
    }
    if (!warnedOutside)
        warnIfBeyondCalibration(*state.worker);
    return endOfRun(written, stopError, reconnect >= 0, json);
}

} // namespace cli
