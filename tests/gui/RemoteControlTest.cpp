// SPDX-License-Identifier: GPL-3.0-or-later
// Remote control in the window: the setting in the device settings window, the status line,
// and a script on a real TCP socket on 127.0.0.1 driving the window connected to the simulator
// through a real pseudo-terminal, while the window shows what it does.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "ScpiClient.h"

#include "core/remote/ScpiServer.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/RemoteControl.h"
#include "gui/app/RemoteControlBox.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTcpServer>

#include <memory>

namespace {

// A port nobody listens on right now.
int freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class RemoteControlTest : public testing::Test {
protected:
    void SetUp() override {
        guiTestApp();
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
    }
    void TearDown() override {
        if (w) {
            stopSweep(*w);
            waitFor([&] { return w->state.threadpool.activeThreadCount() == 0; });
        }
        w.reset();
    }
    void makeWindow() {
        w = makeMainWindow(&errors);
        w->resize(1300, 760);
        w->show();
    }
    RemoteControlBox &box() {
        return *static_cast<RemoteControlBox *>(
            static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow)->remoteControlBox);
    }
    QString statusLine() {
        for (QLabel *l : w->statusBar->findChildren<QLabel *>())
            if (l->text().startsWith("Remote control"))
                return l->isVisible() ? l->text() : QString();
        return {};
    }

    std::unique_ptr<Vantrel> w;
    QStringList errors;
};

} // namespace

// Off unless switched on; on, it listens on 127.0.0.1 only, and says so in the status line.
TEST_F(RemoteControlTest, OffByDefaultThenLocalOnly) {
    makeWindow();
    EXPECT_FALSE(w->remoteControl->server().isListening());
    EXPECT_FALSE(box().isChecked());
    EXPECT_EQ(box().portInput->value(), 5025);
    EXPECT_EQ(box().listenInput->currentIndex(), 0);
    EXPECT_FALSE(box().warningLabel->isVisibleTo(&box()));
    EXPECT_EQ(statusLine(), "");

    const int port = freePort();
    box().portInput->setValue(port);
    box().setChecked(true);
    ASSERT_TRUE(w->remoteControl->server().isListening());
    EXPECT_EQ(w->remoteControl->server().address(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(statusLine(), QString("Remote control: listening on 127.0.0.1 port %1").arg(port));
    EXPECT_EQ(w->settings.value("RemoteControl").toBool(), true);
    EXPECT_EQ(w->settings.value("RemoteControlPort").toInt(), port);

    box().listenInput->setCurrentIndex(1);
    EXPECT_TRUE(box().warningLabel->isVisibleTo(&box()));
    EXPECT_EQ(w->remoteControl->server().address(), QHostAddress(QHostAddress::Any));
    EXPECT_EQ(statusLine(), QString("Remote control: listening on all networks port %1").arg(port));
    box().listenInput->setCurrentIndex(0);

    {
        ScpiClient c{quint16(port)};
        ASSERT_TRUE(c.connected());
        EXPECT_EQ(c.query("*IDN?"), "Vantrel,Vantrel,0,0.2.2-1");
        EXPECT_TRUE(statusLine().startsWith("Remote control: 1 client connected (127.0.0.1:"))
            << statusLine().toStdString();
        EXPECT_EQ(c.query("INIT;:SYST:ERR?"), "-241,\"Hardware missing; no analyser connected\"");
    }
    ASSERT_TRUE(waitFor([&] { return w->remoteControl->server().clientCount() == 0; }, 5000));
    EXPECT_EQ(statusLine(), QString("Remote control: listening on 127.0.0.1 port %1").arg(port));

    // A taken port is said where the setting is and in the status line.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    box().portInput->setValue(taken.serverPort());
    EXPECT_FALSE(w->remoteControl->server().isListening());
    EXPECT_TRUE(statusLine().startsWith(
        QString("Remote control: not listening on port %1 (").arg(taken.serverPort())))
        << statusLine().toStdString();
    EXPECT_EQ(box().statusLabel->text(), statusLine());
    box().setChecked(false);
    EXPECT_EQ(statusLine(), "");
    EXPECT_EQ(box().statusLabel->text(), "Off");
}

// A script sets the range, segments and a marker, sweeps and reads the data while the window
// shows each step as if the person had done it; the settings it changes are the window's own.
TEST_F(RemoteControlTest, ScriptDrivesTheWindow) {
    const int port = freePort();
    writeVantrelSetting("RemoteControl", true);
    writeVantrelSetting("RemoteControlPort", port);
    SimProcess sim({"--dut", "bandpass:100M,20M,4", "--scan-ms", "30"});
    ASSERT_TRUE(sim.started());
    makeWindow();
    ASSERT_TRUE(w->remoteControl->server().isListening());
    connectToSim(*w, sim);
    ScpiClient c{quint16(port)};
    ASSERT_TRUE(c.connected());
    EXPECT_EQ(c.query("SYST:DEV?"), "\"NanoVNA\",\"0.2.3-2\"");

    c.send("SENS:FREQ:STAR 50MHz;STOP 150MHz;:SENS:SWE:SEGM 3;:CALC:MARK2:X 100MHz;:INIT\n");
    ASSERT_TRUE(waitFor([&] { return !w->sweepPanel->btnSweep->isEnabled(); }, 5000));
    EXPECT_FALSE(w->sweepPanel->sweepStartInput->isEnabled()); // the fields are the window's own
    EXPECT_EQ(w->sweepPanel->sweepStartInput->text(), "50MHz");
    EXPECT_EQ(w->sweepPanel->sweepEndInput->text(), "150MHz");
    EXPECT_EQ(w->sweepPanel->sweepCenterInput->text(), "100MHz");
    EXPECT_EQ(w->sweepPanel->sweepCountInput->text(), "3");
    EXPECT_EQ(w->markers.at(1)->frequencyInput->text(), "100MHz");
    const QByteArray values = c.query("CALC:DATA? S11");
    EXPECT_TRUE(sweepIdle(*w));
    EXPECT_EQ(w->sweepPanel->sweepProgressBar->value(), 100);
    DatapointList s11;
    {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        s11 = w->state.data;
    }
    ASSERT_EQ(s11.size(), 303u);
    EXPECT_EQ(values.count(',') + 1, 2 * 303);
    EXPECT_EQ(w->markers.at(1)->location, 151); // the window's marker snapped to the sweep
    EXPECT_EQ(c.query("CALC:MARK2:X?"), "100000000");

    // Modes through the sweep settings window, where the person sees them.
    SweepSettingsWindow &settings = *w->sweepSettingsWindow;
    c.send("SENS:AVER:COUN 4\n");
    EXPECT_EQ(c.query("AVER:COUN?"), "4");
    EXPECT_TRUE(settings.averagedSweepRadioButton->isChecked());
    EXPECT_EQ(settings.averages->text(), "4");
    c.send("AVER:COUN 1;:INIT:CONT ON\n");
    EXPECT_EQ(c.query("INIT:CONT?"), "1");
    EXPECT_TRUE(settings.continuousSweepRadioButton->isChecked());
    ASSERT_TRUE(waitFor([&] { return !w->sweepPanel->btnSweep->isEnabled(); }, 5000));
    c.send("ABOR;:INIT:CONT OFF\n");
    EXPECT_EQ(c.query("*OPC?"), "1");
    EXPECT_TRUE(sweepIdle(*w));
    EXPECT_TRUE(settings.singleSweepRadioButton->isChecked());
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());

    // What the person typed meanwhile is what the script reads.
    w->sweepPanel->sweepStartInput->setText("60MHz");
    Q_EMIT w->sweepPanel->sweepStartInput->textEdited("60MHz");
    EXPECT_EQ(c.query("FREQ:STAR?;CENT?"), "60000000;105000000");
    EXPECT_EQ(c.query("SYST:ERR?"), "0,\"No error\"");
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Pictures for a person to look at (only when VANTREL_SHOTS_DIR names a folder; the font and
// dark mode as AllWindowShots takes them): the device settings with remote control on all
// networks, and the main window's status line with a client connected.
TEST_F(RemoteControlTest, Pictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    QDir().mkpath(dir);
    writeVantrelSetting("FontSize", qEnvironmentVariable("VANTREL_SHOTS_FONT", "10"));
    writeVantrelSetting("DarkMode", qEnvironmentVariableIsSet("VANTREL_SHOTS_DARK"));
    const int port = freePort();
    writeVantrelSetting("RemoteControl", true);
    writeVantrelSetting("RemoteControlPort", port);
    writeVantrelSetting("RemoteControlAllNetworks", true);
    makeWindow();
    w->move(0, 0);
    auto shot = [&](QWidget *widget, const QString &name) {
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(widget->grab().save(QDir(dir).filePath(name + ".png")));
    };
    QWidget *device = w->deviceSettingsWindow;
    device->show();
    shot(device, "remote-device-settings-all-networks");
    ScpiClient c{quint16(port)};
    ASSERT_TRUE(c.connected());
    ASSERT_TRUE(waitFor([&] { return statusLine().contains("client connected"); }, 5000));
    shot(device, "remote-device-settings-client");
    device->hide();
    shot(w.get(), "remote-main-status-line");
    box().listenInput->setCurrentIndex(0);
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    box().portInput->setValue(taken.serverPort());
    device->show();
    shot(device, "remote-device-settings-port-taken");
    device->hide();
    shot(w.get(), "remote-main-port-taken");
}
