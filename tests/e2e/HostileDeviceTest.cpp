// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile devices on the serial line, played by vantrel-sim: one that floods bytes without any
// line end, one with megabyte-long lines, one that echoes and never prompts, one that prompts
// before its echo. Connecting and sweeping end within their bounds, memory stays bounded, and
// the same analyser connects and sweeps again once it behaves.
#include "LogCapture.h"
#include "Sanitizers.h"
#include "SimProcess.h"
#include "Wait.h"
#include "sim/SimShell.h"

#include "core/app/AppState.h"
#include "core/hardware/SerialPort.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/ConnectionAttempt.h"
#include "core/sweep/SweepWorker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using Clock = SerialPort::Clock;

QCoreApplication &coreApp() {
    static int argc = 1;
    static char name[] = "vantrel-test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    return *app;
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char *key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Peak resident memory from now on, in kB, measured against the present resident size.
class MemoryWatch {
public:
    MemoryWatch() {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets the peak to the present size
        startKb_ = statusKb("VmRSS");
    }
    qint64 growthKb() const { return statusKb("VmHWM") - startKb_; }

private:
    qint64 startKb_ = 0;
};

// A reply, however hostile, costs a few times the reply cap at most.
constexpr qint64 kMemoryCapKb = 64 * 1024;
// Generous bounds on a loaded machine. Connecting runs at most a dozen exchanges (each a few
// seconds at worst, retried once); a failing sweep at most one wait for an owed prompt and
// four exchanges.
constexpr int kConnectBoundMs = 90000;
constexpr int kSweepBoundMs = 60000;

struct Device {
    const char *name;
    const char *fault; // --fault value; the control line "fault NAME 0" ends it
    const char *faultName;
    // Waiting out every bounded exchange takes long: only with VANTREL_SLOW_TESTS=1.
    bool slowToConnect;
    bool slowToSweep;
};

const Device kDevices[] = {
    {"Flood", "flood", "flood", false, false},
    {"MegabyteLines", "long-lines:2000000", "long-lines", false, false},
    {"LongReply", "long-lines:30000", "long-lines", false, false},
    {"EchoNoPrompt", "echo-no-prompt", "echo-no-prompt", true, true},
    {"PromptBeforeEcho", "prompt-before-echo", "prompt-before-echo", true, false},
};

bool slowTestsWanted() { return qgetenv("VANTREL_SLOW_TESTS") == "1"; }

// Connects with the window's own connection steps; the result once delivered.
std::optional<ConnectionAttempt::Result> connectTo(AppState &app, const QString &port,
                                                   qint64 *elapsedMs) {
    coreApp();
    if (!open_serial_port(app, port))
        return std::nullopt;
    ConnectionAttempt attempt(app);
    std::optional<ConnectionAttempt::Result> result;
    QObject::connect(&attempt, &ConnectionAttempt::finished,
                     [&result](const ConnectionAttempt::Result &r) { result = r; });
    QElapsedTimer clock;
    clock.start();
    attempt.start(true);
    waitFor([&] { return result.has_value(); }, kConnectBoundMs + 30000);
    *elapsedMs = clock.elapsed();
    return result;
}

// One segment of 1 to 30 MHz on the worker thread; the error signals seen.
struct SweepRun {
    int sweepErrors = 0;
    int fatalErrors = 0;
    int finished = 0;
    qint64 elapsedMs = 0;
};

SweepRun sweepOnce(AppState &app) {
    SweepRun run;
    SweepWorker &w = *app.worker;
    QObject context;
    QObject::connect(
        &w.signals, &WorkerSignals::sweepError, &context, [&run] { ++run.sweepErrors; },
        Qt::DirectConnection);
    QObject::connect(
        &w.signals, &WorkerSignals::fatalSweepError, &context, [&run] { ++run.fatalErrors; },
        Qt::DirectConnection);
    QObject::connect(
        &w.signals, &WorkerSignals::finished, &context, [&run] { ++run.finished; },
        Qt::DirectConnection);
    QElapsedTimer clock;
    clock.start();
    w.stopped = false;
    w.setInputs(QStringLiteral("1MHz"), QStringLiteral("30MHz"), QStringLiteral("1"));
    app.threadpool.start(&w);
    app.threadpool.waitForDone(kSweepBoundMs + 30000);
    run.elapsedMs = clock.elapsed();
    return run;
}

DatapointList shown(AppState &app) {
    std::lock_guard<std::mutex> lock(app.dataLock);
    return app.data;
}

// Connects afresh to the (now well-behaved) analyser and sweeps one segment.
void expectCleanReconnectAndSweep(AppState &app, const QString &port) {
    close_serial_port(app);
    qint64 ms = 0;
    const auto result = connectTo(app, port, &ms);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->outcome, ConnectionAttempt::Outcome::Connected)
        << result->error.toStdString();
    EXPECT_EQ(result->frequencies.size(), 101);
    app.vna = result->vna;
    app.worker->setVNA(result->vna);
    const SweepRun run = sweepOnce(app);
    EXPECT_EQ(run.sweepErrors + run.fatalErrors, 0);
    EXPECT_EQ(run.finished, 1);
    const DatapointList data = shown(app);
    ASSERT_EQ(data.size(), 101u);
    EXPECT_EQ(data.front().freq, 1000000);
}

class HostileDevice : public testing::TestWithParam<Device> {};

std::string deviceName(const testing::TestParamInfo<Device> &info) { return info.param.name; }

} // namespace

TEST_P(HostileDevice, ConnectingEndsInTimeWithTheMessageAndReconnectsOnceItBehaves) {
    const Device &device = GetParam();
    if (device.slowToConnect && !slowTestsWanted())
        GTEST_SKIP() << "slow: run with VANTREL_SLOW_TESTS=1";
    SimProcess sim({"--fault", device.fault});
    ASSERT_TRUE(sim.started());
    AppState app;
    const MemoryWatch memory;
    qint64 ms = 0;
    const auto result = connectTo(app, sim.portPath(), &ms);
    ASSERT_TRUE(result.has_value()) << "no result within " << ms << " ms";
    EXPECT_LT(ms, kConnectBoundMs);
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(memory.growthKb(), kMemoryCapKb);
    }
    EXPECT_EQ(result->outcome, ConnectionAttempt::Outcome::Failed);
    const QString expected =
        QStringLiteral("The analyser on %1 did not answer as expected while ").arg(sim.portPath());
    EXPECT_TRUE(result->error.startsWith(expected)) << result->error.toStdString();
    EXPECT_FALSE(app.serial.isOpen());
    EXPECT_FALSE(result->vna);

    ASSERT_TRUE(sim.control(QStringLiteral("fault %1 0").arg(device.faultName)));
    expectCleanReconnectAndSweep(app, sim.portPath());
}

TEST_P(HostileDevice, SweepEndsInTimeKeepsTheShownDataAndSweepsAgainOnceItBehaves) {
    const Device &device = GetParam();
    if (device.slowToSweep && !slowTestsWanted())
        GTEST_SKIP() << "slow: run with VANTREL_SLOW_TESTS=1";
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    AppState app;
    ASSERT_TRUE(open_serial_port(app, sim.portPath()));
    connect_driver(app, true);
    ASSERT_EQ(sweepOnce(app).finished, 1);
    const DatapointList before = shown(app);
    ASSERT_EQ(before.size(), 101u);

    ASSERT_TRUE(sim.control(QStringLiteral("fault %1").arg(device.fault).replace(':', ' ')));
    const MemoryWatch memory;
    const SweepRun run = sweepOnce(app);
    EXPECT_LT(run.elapsedMs, kSweepBoundMs);
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(memory.growthKb(), kMemoryCapKb);
    }
    EXPECT_EQ(run.finished, 1);
    EXPECT_EQ(run.sweepErrors + run.fatalErrors, 1);
    const QString message = app.worker->errorMessage();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed reading "))) << message.toStdString();
    EXPECT_EQ(shown(app), before); // the sweep on display stays
    {
        std::unique_lock<std::mutex> lock(app.serialLock, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()); // nothing holds the port
    }

    ASSERT_TRUE(sim.control(QStringLiteral("fault %1 0").arg(device.faultName)));
    expectCleanReconnectAndSweep(app, sim.portPath());
}

INSTANTIATE_TEST_SUITE_P(Devices, HostileDevice, testing::ValuesIn(kDevices), deviceName);

// A line that never ends is handed out in pieces of at most MaxLineBytes, in time.
TEST(HostileLine, ReadLineCapsALineThatNeverEnds) {
    SimProcess sim({"--fault", "flood"});
    ASSERT_TRUE(sim.started());
    SerialPort port;
    port.open(sim.portPath());
    port.write("info\r");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    EXPECT_EQ(port.readLine(deadline), QByteArray("info\r\n"));
    const MemoryWatch memory;
    QElapsedTimer clock;
    clock.start();
    const QByteArray piece = port.readLine(deadline);
    EXPECT_EQ(piece.size(), SerialPort::MaxLineBytes);
    EXPECT_FALSE(piece.contains('\n'));
    EXPECT_LT(clock.elapsed(), 4000);
    if (!kUnderAddressSanitizer) {
        EXPECT_LT(memory.growthKb(), kMemoryCapKb);
    }
}

// The exchange gives up on a flood at the reply cap, and on a device that never prompts after
// its bounded wait, holding at most the cap.
TEST(HostileLine, ExchangeStopsAtTheReplyCapAndTheBoundedWait) {
    struct Case {
        const char *fault;
        const char *logged;
    } cases[] = {
        {"flood", "reply longer than"},
        {"echo-no-prompt", "no prompt from the analyser"},
        {"long-lines:2000000", "reply longer than"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess sim;
        ASSERT_TRUE(sim.started());
        AppState app;
        ASSERT_TRUE(open_serial_port(app, sim.portPath()));
        connect_driver(app, true);
        ASSERT_TRUE(app.vna->isValid());
        ASSERT_TRUE(sim.control(QStringLiteral("fault %1").arg(c.fault).replace(':', ' ')));
        const MemoryWatch memory;
        const LogCapture log;
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(app.vna->readValues(QStringLiteral("frequencies")).isEmpty());
        EXPECT_TRUE(log.contains(QStringLiteral("Exception while reading frequencies: ") +
                                 QLatin1String(c.logged)))
            << log.messages().join('\n').toStdString();
        EXPECT_LT(clock.elapsed(), 1000 * (VNA::ExchangeTimeoutSeconds + 5));
        if (!kUnderAddressSanitizer) {
            EXPECT_LT(memory.growthKb(), kMemoryCapKb);
        }
    }
}

// The end of an earlier reply that is still arriving (its exchange gave up on it) ends in a
// prompt too; the next exchange's reply is the one after its own echo.
TEST(HostileLine, LateEndOfAnEarlierReplyIsNotTakenForTheNext) {
    SimProcess sim({"--link-bytes-per-s", "1000000"});
    ASSERT_TRUE(sim.started());
    AppState app;
    ASSERT_TRUE(open_serial_port(app, sim.portPath()));
    connect_driver(app, true);
    ASSERT_TRUE(app.vna->isValid());
    // 101 lines of 5000 bytes: half a second on this line.
    ASSERT_TRUE(sim.control(QStringLiteral("fault long-lines 5000")));
    app.vna->setExchangeTimeout(0.2);
    EXPECT_TRUE(app.vna->readValues(QStringLiteral("frequencies")).isEmpty());
    app.vna->setExchangeTimeout(VNA::ExchangeTimeoutSeconds);
    const QStringList lines = app.vna->readValues(QStringLiteral("frequencies"));
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines.first().trimmed(), QStringLiteral("50000"));
    EXPECT_EQ(lines.last().trimmed(), QStringLiteral("900000000"));
}

// The simulator's hostile replies, without a terminal.
TEST(HostileShell, FaultsShapeTheReplies) {
    const auto shell = [](const char *fault) {
        SimShell s(SimConfig(), *Dut::parse(QStringLiteral("open"), nullptr));
        EXPECT_TRUE(s.addFault(QString::fromLatin1(fault), nullptr)) << fault;
        return s;
    };
    {
        SimShell s = shell("echo-no-prompt");
        for (int i = 0; i < 3; ++i) {
            const ShellReply r = s.handle("version");
            EXPECT_EQ(r.echo, "version\r\n");
            EXPECT_EQ(r.body, "");
        }
        ASSERT_TRUE(s.control(QStringLiteral("fault echo-no-prompt 0"), nullptr));
        EXPECT_EQ(s.handle("version").body, "0.2.3-2\r\nch> ");
    }
    {
        SimShell s = shell("echo-no-prompt:1");
        EXPECT_EQ(s.handle("version").body, "");
        EXPECT_EQ(s.handle("version").body, "0.2.3-2\r\nch> ");
    }
    {
        SimShell s = shell("prompt-before-echo");
        const ShellReply r = s.handle("version");
        EXPECT_EQ(r.echo, "ch> version\r\n");
        EXPECT_EQ(r.body, "0.2.3-2\r\n");
    }
    {
        SimShell s = shell("long-lines:40");
        const ShellReply r = s.handle("version");
        EXPECT_EQ(r.echo, "version\r\n");
        EXPECT_EQ(r.body, "0.2.3-2" + QByteArray(33, ' ') + "\r\nch> ");
        const QByteArray freqs = s.handle("frequencies").body;
        EXPECT_EQ(freqs.size(), 101 * 42 + 4);
    }
    {
        // Megabyte lines: the simulator holds at most a few of them.
        SimShell s = shell("long-lines:3000000");
        const QByteArray body = s.handle("frequencies").body;
        EXPECT_LT(body.size(), 16 << 20);
        EXPECT_TRUE(body.startsWith("50000 "));
    }
    {
        SimShell s = shell("flood");
        EXPECT_EQ(s.handle("info").floodBytes, -1);
        EXPECT_EQ(s.handle("info").floodBytes, 0); // the next command only
        ASSERT_TRUE(s.control(QStringLiteral("fault flood 0"), nullptr));
        EXPECT_TRUE(s.takeFloodStop());
        EXPECT_FALSE(s.takeFloodStop());
        ASSERT_TRUE(s.addFault(QStringLiteral("flood:5000"), nullptr));
        EXPECT_FALSE(s.takeFloodStop());
        EXPECT_EQ(s.handle("info").floodBytes, 5000);
    }
    {
        SimShell s(SimConfig(), *Dut::parse(QStringLiteral("open"), nullptr));
        EXPECT_FALSE(s.addFault(QStringLiteral("long-lines"), nullptr));
        EXPECT_FALSE(s.addFault(QStringLiteral("flood:-1"), nullptr));
    }
}

// A flood of N bytes on the terminal: N bytes without a line end between the echo and the
// reply, then the prompt.
TEST(HostileShell, FiniteFloodOnTheTerminal) {
    SimProcess sim({"--fault", "flood:300000"});
    ASSERT_TRUE(sim.started());
    SerialPort port;
    port.open(sim.portPath());
    port.write("version\r");
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    QByteArray all;
    while (!all.endsWith("ch> ") && Clock::now() < deadline)
        all += port.readAvailable(deadline);
    ASSERT_TRUE(all.startsWith("version\r\n"));
    ASSERT_TRUE(all.endsWith("0.2.3-2\r\nch> "));
    const QByteArray flood = all.mid(9, all.size() - 9 - 13);
    EXPECT_EQ(flood.size(), 300000);
    EXPECT_FALSE(flood.contains('\n'));
    EXPECT_FALSE(flood.contains('\r'));
}

// When the line drops, the read that failed stays the port's report: the writes of clean-up
// commands that fail after it do not replace it.
TEST(HostileLine, FirstFailureOfTheLineIsKept) {
    SimProcess sim({"--fault", "drop-after:1"});
    ASSERT_TRUE(sim.started());
    SerialPort port;
    port.open(sim.portPath());
    port.write("info\r");
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    QString readFailure;
    try {
        while (Clock::now() < deadline)
            port.readAvailable(deadline);
    } catch (const SerialError &e) {
        readFailure = QString::fromStdString(e.what());
    }
    ASSERT_TRUE(readFailure.startsWith("read failed")) << readFailure.toStdString();
    for (int i = 0; i < 3; ++i) {
        try {
            port.write("resume\r");
        } catch (const SerialError &) {
        }
    }
    EXPECT_EQ(port.firstError(), readFailure);
}
