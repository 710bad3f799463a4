// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with the simulator's NanoVNA-H4 (community firmware): it connects, sweeps 401
// points a segment in one exchange each, and the device settings window shows the board and
// sets its IF bandwidth and output power.
#include "CalibrationHarness.h"
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "SimProcess.h"

#include "core/hardware/NanoVNA.h"
#include "core/link/Connection.h"
#include "core/link/DeviceQuery.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>

#include <gtest/gtest.h>

#include <memory>

TEST(TextShellBoards, H4SweepsItsOwnPointsAndSetsItsBandwidth) {
    SimProcess sim({"--model", "nanovna-h4-1.2", "--dut", "bandpass:100M,20M,3", "--scan-ms", "20",
                    "--separator", "comma"});
    ASSERT_TRUE(sim.started());
    clearVantrelSettings();
    screenshotLook();
    auto w = std::make_unique<Vantrel>();
    QStringList errors;
    w->errorPresenter = [&errors](const QString &text) { errors << text; };
    w->endProcess = [] {};
    connectToSim(*w, sim);
    ASSERT_TRUE(w->state.vna);
    EXPECT_EQ(w->state.vna->name, "NanoVNA-H4");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();

    SweepSettingsWindow *settings = w->sweepSettingsWindow;
    settings->pointsPerSegmentInput->setValue(401);
    setSweepRange(*w, QStringLiteral("50MHz"), QStringLiteral("150MHz"));
    setSegments(*w, QStringLiteral("2"));
    const int scansBefore = int(sim.commandLog().filter(QStringLiteral("scan_bin")).size());
    press(*w, WindowButton::Sweep);
    const auto points = [&w] {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return w->state.data.size();
    };
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w) && points() == 802u; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(w->state.data.front().freq, 50000000);
    // One exchange a segment, raw: nothing else is asked while sweeping.
    const QStringList scans = sim.commandLog().filter(QStringLiteral("scan_bin"));
    EXPECT_EQ(scans.size() - scansBefore, 2);
    EXPECT_TRUE(scans.last().endsWith(" 401 15")) << scans.last().toStdString();
    screenshot(w.get(), QStringLiteral("h4-main-window"));

    w->displayDeviceSettingsWindow();
    auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    EXPECT_EQ(device->boardLabel->text(), "NanoVNA-H4");
    EXPECT_EQ(device->firmwareLabel->text(), "community 1.x, version 1.2.52");
    EXPECT_EQ(device->pointsLabel->text(), "401");
    EXPECT_EQ(device->screenLabel->text(), "480 x 320");
    ASSERT_TRUE(waitFor([&] { return device->bandwidthInput->isEnabled(); }));
    EXPECT_EQ(device->bandwidthInput->currentText(), "1000 Hz");
    EXPECT_TRUE(device->outputPowerInput->isEnabled());
    screenshot(device, QStringLiteral("h4-device-settings"));

    // Applied at once and kept for the next connection.
    const int narrow = device->bandwidthInput->findData(100);
    ASSERT_GE(narrow, 0);
    device->bandwidthInput->setCurrentIndex(narrow);
    Q_EMIT device->bandwidthInput->activated(narrow);
    ASSERT_TRUE(waitFor([&] { return sim.commandLog().contains("bandwidth 100 hz"); }));
    ASSERT_TRUE(waitFor([&] { return !w->deviceQuery->isBusy(); }));
    EXPECT_EQ(static_cast<NanoVNA *>(w->state.vna.get())->bandwidthHz(), 100);
    device->outputPowerInput->setValue(2);
    ASSERT_TRUE(waitFor([&] { return sim.commandLog().contains("power 2"); }));
    const QSettings stored(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                           QStringLiteral("Vantrel"));
    EXPECT_EQ(stored.value(QLatin1String(kIfBandwidthKey)).toInt(), 100);
    EXPECT_EQ(stored.value(QStringLiteral("OutputPower")).toInt(), 2);

    // The screen at the board's size, compressed.
    ASSERT_TRUE(waitFor([&] { return device->btnCaptureScreenshot->isEnabled(); }));
    device->btnCaptureScreenshot->click();
    ASSERT_TRUE(waitFor([&] { return device->screenshotWindow->isVisible(); }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_TRUE(sim.commandLog().contains("capture rle"));

    // The next connection sets both again (the bandwidth only where the device has another).
    press(*w, WindowButton::Connect);
    connectToSim(*w, sim);
    EXPECT_EQ(static_cast<NanoVNA *>(w->state.vna.get())->bandwidthHz(), 100);
    EXPECT_EQ(sim.commandLog().filter(QStringLiteral("power 2")).size(), 2);
}

// A board without the raw bit whose own calibration is on: the main window says once that the
// device's correction lies under the program's.
TEST(TextShellBoards, DeviceCorrectionUnderOursIsSaid) {
    SimProcess sim({"--model", "nanovna-0.8", "--dut", "load", "--device-cal", "on"});
    ASSERT_TRUE(sim.started());
    clearVantrelSettings();
    auto w = std::make_unique<Vantrel>();
    QStringList errors;
    w->errorPresenter = [&errors](const QString &text) { errors << text; };
    w->endProcess = [] {};
    connectToSim(*w, sim);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_TRUE(w->statusBar->currentMessage().contains(
        "The NanoVNA applies its own calibration to what it reports"))
        << w->statusBar->currentMessage().toStdString();
}
