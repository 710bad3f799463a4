// SPDX-License-Identifier: GPL-3.0-or-later
// Reconnecting after a lost port: the simulator ended during a continuous sweep and started
// again at the same link, one that never comes back, and the setting switched off.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/sweep/SweepWorker.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Lets events run for about ms milliseconds by waiting for something that never holds; the false
// result is expected and dropped.
void pump(int ms) {
    waitFor([] { return false; }, ms);
}

// A key that was never stored gives an invalid QVariant, which toBool() turns into false.
QVariant storedSetting(const QString &key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    return s.value(key);
}

class Reconnect : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        link = dir.filePath(QStringLiteral("analyser"));
    }
    void TearDown() override {
        if (app) {
            stopSweep(*app);
            waitFor([&] { return app->state.threadpool.activeThreadCount() == 0; });
        }
        app.reset();
    }

    void makeWindow(bool autoReconnect) {
        writeVantrelSetting(QStringLiteral("AutoReconnect"), autoReconnect);
        app = makeMainWindow(&errors);
    }

    void startSim(const QStringList &more = {}) {
        sim.emplace(QStringList{"--link", link, "--dut", "load"} + more);
        ASSERT_TRUE(sim->started());
    }

    // Connects through the link and waits for data from the first sweep.
    void connect() {
        startConnecting(*app, link);
        ASSERT_EQ(app->connectionPanel->btnSerialToggle->text(), "Disconnect");
        ASSERT_TRUE(waitFor([&] { return points() > 0; }));
    }

    size_t points() {
        // The GUI thread polls this while a sweep on the pool may be changing the data.
        std::lock_guard<std::mutex> lock(app->state.dataLock);
        return app->state.data.size();
    }

    QTemporaryDir dir;
    QString link;
    std::optional<SimProcess> sim;
    std::unique_ptr<Vantrel> app;
    QStringList errors;
};

TEST_F(Reconnect, ContinuousSweepResumesWhenTheAnalyserComesBack) {
    makeWindow(true);
    EXPECT_TRUE(app->connectionPanel->autoReconnect->checkBox->isChecked());
    EXPECT_EQ(app->connectionPanel->autoReconnect->checkBox->text(), "Reconnect automatically");
    startSim();
    app->state.worker->setContinuousSweep(true);
    connect();
    ASSERT_TRUE(waitFor([&] { return app->state.worker->running.load(); }));

    sim.reset();
    ASSERT_TRUE(waitFor([&] { return app->connectionPanel->autoReconnect->isLooking(); }));
    EXPECT_FALSE(app->state.serial.isOpen());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(
        app->connectionPanel->autoReconnect->statusLabel->text().startsWith("Connection lost at "))
        << app->connectionPanel->autoReconnect->statusLabel->text().toStdString();
    EXPECT_TRUE(app->connectionPanel->autoReconnect->statusLabel->text().endsWith(
        "Looking for the analyser ..."));
    EXPECT_EQ(app->connectionPanel->btnSerialToggle->text(), "Disconnect");
    pump(1500); // a few rounds of looking find nothing
    EXPECT_TRUE(app->connectionPanel->autoReconnect->isLooking());

    startSim();
    ASSERT_TRUE(waitFor([&] { return !app->connectionPanel->autoReconnect->isLooking(); }));
    EXPECT_TRUE(app->state.serial.isOpen());
    EXPECT_TRUE(
        app->connectionPanel->autoReconnect->statusLabel->text().startsWith("Reconnected at "));
    // The continuous sweep runs again and delivers new passes.
    ASSERT_TRUE(waitFor([&] { return app->state.worker->running.load(); }));
    const int before = sim->commandLog().size();
    ASSERT_TRUE(waitFor([&] { return sim->commandLog().size() > before + 6; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Another analyser where the lost one was: not taken for it, and the box names both.
TEST_F(Reconnect, AnotherAnalyserAtThePortIsNotTakenForTheLostOne) {
    makeWindow(true);
    startSim({"--model", "nanovna-h"});
    connect();
    ASSERT_TRUE(waitFor([&] { return app->sweepPanel->btnSweep->isEnabled(); }));
    sim.reset();
    ASSERT_TRUE(waitFor([&] { return app->connectionPanel->autoReconnect->isLooking(); }));
    startSim({"--model", "nanovna-f"});
    ASSERT_TRUE(waitFor([&] { return !app->connectionPanel->autoReconnect->isLooking(); }));
    pump(300);
    EXPECT_FALSE(app->state.serial.isOpen());
    EXPECT_EQ(app->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("is now a NanoVNA-F (firmware 0.2.3-2), not the NanoVNA-H "
                                   "(firmware 0.2.3-2) swept before"))
        << errors[0].toStdString();
    pump(1500); // and it is not looked for again
    EXPECT_FALSE(app->connectionPanel->autoReconnect->isLooking());
    EXPECT_FALSE(app->state.serial.isOpen());
}

TEST_F(Reconnect, AnalyserThatNeverComesBackLeavesTheProgramDisconnected) {
    makeWindow(true);
    startSim();
    connect();
    ASSERT_TRUE(waitFor([&] { return app->sweepPanel->btnSweep->isEnabled(); }));
    // No sweep runs: the vanished port itself is noticed.
    sim.reset();
    ASSERT_TRUE(waitFor([&] { return app->connectionPanel->autoReconnect->isLooking(); }));
    pump(2500);
    EXPECT_TRUE(app->connectionPanel->autoReconnect->isLooking());
    EXPECT_FALSE(app->state.serial.isOpen());
    EXPECT_TRUE(app->connectionPanel->autoReconnect->statusLabel->isVisibleTo(app.get()));
    EXPECT_TRUE(app->connectionPanel->autoReconnect->statusLabel->text().contains(
        "Looking for the analyser"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // "Disconnect" stops the looking: a returning analyser is left alone.
    app->connectionPanel->serialButtonClick();
    EXPECT_FALSE(app->connectionPanel->autoReconnect->isLooking());
    EXPECT_EQ(app->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_TRUE(
        app->connectionPanel->autoReconnect->statusLabel->text().startsWith("Stopped looking"));
    startSim();
    pump(2500);
    EXPECT_FALSE(app->state.serial.isOpen());
}

// The user's Disconnect during a sweep stops it at once and holds: no error, no reconnection,
// not one more command to the analyser, until the user connects again.
TEST_F(Reconnect, DisconnectDuringASweepHolds) {
    makeWindow(true);
    // Slow scans: the sweep is always waiting for the analyser when Disconnect comes.
    sim.emplace(QStringList{"--link", link, "--dut", "load", "--scan-ms", "3000"});
    ASSERT_TRUE(sim->started());
    setSegments(*app, QStringLiteral("20"));
    connect();
    ASSERT_TRUE(app->state.worker->running.load());

    // Disconnect just after a scan went out: the worker then waits about 3 s for its prompt.
    const auto scans = [&] {
        return sim->commandLog().filter(QRegularExpression("^scan ")).size();
    };
    const int scansBefore = scans();
    ASSERT_TRUE(waitFor([&] {
        const QStringList log = sim->commandLog();
        return scans() > scansBefore && log.last().startsWith("scan ");
    }));
    const QStringList log = sim->commandLog(); // at the click: nothing may follow it

    QElapsedTimer clock;
    clock.start();
    app->connectionPanel->serialButtonClick();
    const qint64 clickMs = clock.elapsed();
    EXPECT_FALSE(app->state.serial.isOpen());
    EXPECT_EQ(app->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    // Control is back once the sweep controls are too.
    ASSERT_TRUE(waitFor(
        [&] {
            return app->sweepPanel->btnSweep->isEnabled() &&
                   !app->sweepPanel->btnStopSweep->isEnabled() &&
                   app->connectionPanel->btnSerialToggle->text() == "Connect to NanoVNA";
        },
        5000));
    const qint64 controlsMs = clock.elapsed();
    std::printf("[disconnect mid-scan] click %lld ms on the GUI thread, controls back after "
                "%lld ms\n",
                static_cast<long long>(clickMs), static_cast<long long>(controlsMs));
    // Far from a scan's worth of waiting, loose enough for a loaded machine (0.5 s is the aim).
    EXPECT_LT(clickMs, 500);
    EXPECT_LT(controlsMs, 1500);
    ASSERT_TRUE(waitFor([&] { return app->state.threadpool.activeThreadCount() == 0; }, 5000));
    pump(2500); // longer than a round of looking
    EXPECT_EQ(sim->commandLog(), log);
    EXPECT_FALSE(app->connectionPanel->autoReconnect->isLooking());
    EXPECT_FALSE(app->state.serial.isOpen());
    EXPECT_TRUE(app->sweepPanel->btnSweep->isEnabled());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(app->connectionPanel->autoReconnect->checkBox->isChecked());

    // The next Connect turns reconnecting on again: a port lost by itself is looked for.
    sim.reset();
    startSim();
    setSegments(*app, QStringLiteral("1"));
    app->connectionPanel->serialButtonClick();
    ASSERT_TRUE(waitFor([&] {
        return !app->connection->isBusy() && app->state.serial.isOpen() && sweepIdle(*app);
    }));
    sim.reset();
    ASSERT_TRUE(waitFor([&] { return app->connectionPanel->autoReconnect->isLooking(); }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(Reconnect, OffShowsTheErrorAsBefore) {
    makeWindow(false);
    startSim();
    app->state.worker->setContinuousSweep(true);
    connect();
    ASSERT_TRUE(waitFor([&] { return app->state.worker->running.load(); }));
    sim.reset();
    ASSERT_TRUE(waitFor([&] { return !errors.isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return !app->state.serial.isOpen(); }));
    EXPECT_FALSE(app->connectionPanel->autoReconnect->isLooking());
    EXPECT_EQ(app->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_TRUE(app->connectionPanel->autoReconnect->statusLabel->isHidden());
}

// The status line follows a lost connection, whether it is looked for or not, during a sweep
// or idle: it never keeps saying "Connected to ..." of a port that is gone.
TEST_F(Reconnect, StatusLineSaysTheConnectionIsLost) {
    const struct {
        const char *name;
        bool reconnect;
        bool continuous;
        const char *says;
    } rows[] = {
        {"looking, lost during a sweep", true, true, "was disconnected at"},
        {"looking, lost while idle", true, false, "looking for it"},
        {"not looking, lost during a sweep", false, true, "was disconnected at"},
        {"not looking, lost while idle", false, false, "was disconnected at"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        errors.clear();
        makeWindow(row.reconnect);
        startSim();
        app->state.worker->setContinuousSweep(row.continuous);
        connect();
        if (row.continuous) {
            ASSERT_TRUE(waitFor([&] { return app->state.worker->running.load(); }));
        } else {
            ASSERT_TRUE(waitFor([&] { return app->sweepPanel->btnSweep->isEnabled(); }));
        }
        sim.reset();
        ASSERT_TRUE(waitFor([&] {
            return !app->state.serial.isOpen() &&
                   (row.reconnect ? app->connectionPanel->autoReconnect->isLooking() : true) &&
                   !app->statusBar->currentMessage().isEmpty();
        }));
        const QString status = app->statusBar->currentMessage();
        EXPECT_FALSE(status.startsWith("Connected to")) << status.toStdString();
        EXPECT_TRUE(status.contains(link)) << status.toStdString();
        EXPECT_TRUE(status.contains(row.says)) << status.toStdString();
        if (row.reconnect) {
            EXPECT_TRUE(status.contains("looking for it")) << status.toStdString();
            pump(1500); // failed rounds of looking keep it
            EXPECT_TRUE(app->statusBar->currentMessage().contains("looking for it"))
                << app->statusBar->currentMessage().toStdString();
            app->connectionPanel->serialButtonClick(); // stop looking
            EXPECT_FALSE(app->statusBar->currentMessage().contains("looking for it"));
        }
        stopSweep(*app);
        ASSERT_TRUE(waitFor([&] { return app->state.threadpool.activeThreadCount() == 0; }));
        app.reset();
    }
}

TEST_F(Reconnect, SettingsAreStoredAndRead) {
    makeWindow(false);
    EXPECT_FALSE(app->connectionPanel->autoReconnect->checkBox->isChecked());
    app->connectionPanel->autoReconnect->checkBox->setChecked(true);
    EXPECT_EQ(storedSetting(QStringLiteral("AutoReconnect")).toBool(), true);
    app->connectionPanel->autoReconnect->checkBox->setChecked(false);
    EXPECT_EQ(storedSetting(QStringLiteral("AutoReconnect")).toBool(), false);

    // Interpolation between calibration points is on until turned off.
    EXPECT_TRUE(app->state.worker->interpolateCalibration.load());
    writeVantrelSetting(QStringLiteral("CalibrationInterpolation"), false);
    makeWindow(false);
    EXPECT_FALSE(app->state.worker->interpolateCalibration.load());
}

} // namespace
