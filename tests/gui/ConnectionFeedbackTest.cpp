// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as a new user meets it with an analyser (vantrel-sim over a pseudo-terminal,
// or a terminal nobody answers on): connecting off the GUI thread, retrying a failed exchange,
// cancelling, refusing a descending range and telling what a lost port said.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose far end never reads nor answers (raw, so nothing is echoed).
class SilentTerminal {
public:
    SilentTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Keep the slave side in raw mode from the start: no echo before the port opens it.
        const int slave = ::open(path_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        termios tio{};
        ::tcgetattr(slave, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slave, TCSANOW, &tio);
        slave_ = slave;
    }
    ~SilentTerminal() {
        if (slave_ >= 0)
            ::close(slave_);
        if (master_ >= 0)
            ::close(master_);
    }
    QString path() const { return path_; }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

class ConnectionFeedback : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        if (qEnvironmentVariableIsSet("VANTREL_TEST_DEBUG"))
            vlog::setConsoleLevel(vlog::Level::Debug);
    }

    static bool idle(Vantrel &w) { return !w.connection->isBusy() && sweepIdle(w); }

    static size_t points(Vantrel &w) {
        std::lock_guard<std::mutex> lock(w.state.dataLock);
        return w.state.data.size();
    }

    static void connectTo(Vantrel &w, const QString &port) {
        w.connectionPanel->serialPortInput->setEditText(port);
        press(w, WindowButton::Connect);
    }

    QStringList errors;
};

TEST_F(ConnectionFeedback, SilentPortKeepsTheWindowResponsiveAndEndsWithTheMessage) {
    SilentTerminal terminal;
    ASSERT_FALSE(terminal.path().isEmpty());
    auto w = makeMainWindow(&errors);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(100);

    QElapsedTimer clock;
    clock.start();
    connectTo(*w, terminal.path());
    // The click returns at once: the exchanges run elsewhere, the window says it is connecting.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(w->connection->isBusy());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");
    EXPECT_EQ(w->statusBar->currentMessage(), "Connecting to " + terminal.path() + " ...");
    // Sweep meanwhile starts nothing and says why.
    press(*w, WindowButton::Sweep);
    EXPECT_EQ(w->state.threadpool.activeThreadCount(), 0);

    // While it waits, the status line counts the seconds.
    ASSERT_TRUE(waitFor([&] { return clock.elapsed() > 2600; }, 5000));
    const QString waiting = w->statusBar->currentMessage();
    EXPECT_TRUE(waiting == "Connecting to " + terminal.path() +
                               " ... 2 s, no answer yet (\"Disconnect\" cancels)." ||
                waiting == "Connecting to " + terminal.path() +
                               " ... 3 s, no answer yet (\"Disconnect\" cancels).")
        << waiting.toStdString();
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 40000));
    EXPECT_GT(ticks, 20); // the event loop ran all along
    EXPECT_EQ(errors, QStringList{"No analyser answered on " + terminal.path() + "."});
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_FALSE(w->connection->isBusy());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_FALSE(w->state.vna->isValid()); // no made-up driver
}

TEST_F(ConnectionFeedback, DisconnectDuringTheAttemptCancelsIt) {
    SilentTerminal terminal;
    auto w = makeMainWindow(&errors);
    connectTo(*w, terminal.path());
    ASSERT_TRUE(w->connection->isBusy());
    QThread::msleep(300); // well inside the first exchange
    QCoreApplication::processEvents();
    ASSERT_EQ(w->connectionPanel->btnSerialToggle->text(), "Disconnect");
    press(*w, WindowButton::Connect);
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    // Ended well before a single exchange could time out.
    ASSERT_TRUE(waitFor([&] { return !w->connection->isBusy(); }, 2500));
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");

    // The same port can be tried again right away.
    connectTo(*w, terminal.path());
    EXPECT_TRUE(w->connection->isBusy());
    press(*w, WindowButton::Connect);
    ASSERT_TRUE(waitFor([&] { return !w->connection->isBusy(); }, 2500));
}

TEST_F(ConnectionFeedback, MissingPromptsAtConnectionAreRetriedAndTheFirmwareIsRight) {
    struct Case {
        int missingPrompts; // "info", then also "version"
    };
    for (const Case c : {Case{1}, Case{2}}) {
        SCOPED_TRACE(c.missingPrompts);
        SimProcess sim({"--firmware", "0.2.3-2"});
        ASSERT_TRUE(sim.started());
        ASSERT_TRUE(sim.control(QStringLiteral("fault no-prompt %1").arg(c.missingPrompts)));
        errors.clear();
        auto w = makeMainWindow(&errors);
        connectTo(*w, sim.portPath());
        ASSERT_TRUE(waitFor([&] { return idle(*w) && points(*w) > 0; }, 40000));
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        EXPECT_EQ(w->state.vna->version.version_string, "0.2.3-2");
        EXPECT_TRUE(w->state.vna->getFeatures().contains("New scan command"));
        // Identification twice (the first one lost its prompts), then the firmware text.
        const QStringList log = sim.commandLog();
        EXPECT_EQ(log.count("info"), 3) << log.join(',').toStdString();
        EXPECT_EQ(log.count("version"), 2);
        EXPECT_GE(log.filter("scan ").size(), 1);
    }
}

TEST_F(ConnectionFeedback, ExchangeFailingTwiceEndsTheConnection) {
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    // Every reply of the identification and its retry loses its prompt.
    ASSERT_TRUE(sim.control("fault no-prompt 8"));
    auto w = makeMainWindow(&errors);
    connectTo(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }, 60000));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The analyser on " + sim.portPath() +
                                     " did not answer as expected while identifying it.\n"))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains("no prompt")) << errors[0].toStdString();
    EXPECT_FALSE(w->state.serial.isOpen());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_EQ(w->state.threadpool.activeThreadCount(), 0);
}

TEST_F(ConnectionFeedback, RangesThatCannotBeSweptAreRefusedWithNothingSent) {
    SimProcess sim({"--dut", "load"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    connectTo(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return idle(*w) && points(*w) > 0; }));
    const QString readout = readoutText(*w, Readout::MinSwr);
    const QString title = w->windowTitle();
    const int commandsBefore = sim.commandLog().size();

    struct Case {
        const char *start, *stop, *segments;
        QString message;
    };
    const Case cases[] = {
        {"200MHz", "100MHz", "1", SweepWorker::startAboveStopMessage()},
        {"14.05mhz", "30MHz", "1",
         "Start 14.05mhz is below 1 Hz (lower-case m means milli: did you mean 14.05MHz?) - "
         "check start and stop fields."},
        {"1MHz", "1.01MHz", "100",
         "1.00000MHz to 1.01000MHz is too narrow for 100 segments of 101 points: the step "
         "between points would fall below 1 Hz (at most 99 segments fit)."},
        {"1MHz", "30MHz", "20000", "20000 segments are too many: at most 10000 can be swept"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        errors.clear();
        setSweepRange(*w, c.start, c.stop);
        setSegments(*w, c.segments);
        press(*w, WindowButton::Sweep);
        ASSERT_TRUE(waitFor([&] { return !errors.isEmpty() && idle(*w); }));
        EXPECT_EQ(errors, QStringList{c.message});
        QThread::msleep(200);
        EXPECT_EQ(sim.commandLog().size(), commandsBefore)
            << sim.commandLog().join(',').toStdString();
        // Still connected, and the readouts show the data still held.
        EXPECT_TRUE(w->state.serial.isOpen());
        EXPECT_EQ(readoutText(*w, Readout::MinSwr), readout);
        EXPECT_EQ(w->windowTitle(), title);
    }
}

TEST_F(ConnectionFeedback, PortLostWhileIdleDisconnectsAndKeepsTheReadouts) {
    SimProcess sim({"--dut", "bandpass:100M,20M,3"});
    ASSERT_TRUE(sim.started());
    auto w = makeMainWindow(&errors);
    setSegments(*w, "3");
    connectTo(*w, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return idle(*w) && points(*w) == 303; }));
    w->markers[0]->setFrequency("100MHz");
    w->markers[0]->frequencyInput->setText("100MHz");
    const QString markerReadout = w->markers[0]->fieldText("actualfreq");
    ASSERT_FALSE(markerReadout.isEmpty());
    const QString swr = readoutText(*w, Readout::MinSwr);
    ASSERT_FALSE(swr.isEmpty());

    // The analyser goes away while idle (the simulator drops the line after one more reply).
    ASSERT_TRUE(sim.control("fault drop-after 1"));
    w->state.vna->readFromCommand("version");
    ASSERT_TRUE(waitFor([&] { return !sim.running(); }));
    // Noticed without a sweep: the controls offer to connect, the status line says why.
    ASSERT_TRUE(waitFor([&] { return !w->state.serial.isOpen(); }, 2500));
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_TRUE(w->statusBar->currentMessage().startsWith("The analyser on " + sim.portPath() +
                                                          " was disconnected at "))
        << w->statusBar->currentMessage().toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();

    // The title still counts 303 points, and the readouts show them.
    EXPECT_TRUE(w->windowTitle().contains("@ 303 points")) << w->windowTitle().toStdString();
    EXPECT_EQ(readoutText(*w, Readout::MinSwr), swr);
    EXPECT_EQ(w->markers[0]->fieldText("actualfreq"), markerReadout);
}

} // namespace
