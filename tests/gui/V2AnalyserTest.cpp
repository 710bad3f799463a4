// The main window with a V2-class analyser (vantrel-sim --model v2): one "Connect" finds it,
// it sweeps the default and larger segments, and the device settings window shows what the
// binary protocol offers.
#include "CalibrationHarness.h"
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/hardware/VNA.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

TEST(V2Analyser, ConnectsSweepsAndShowsItsSettings) {
    clearVantrelSettings();
    SimProcess sim({"--model", "v2", "--dut", "bandpass:100M,20M,3", "--scan-ms", "0"});
    ASSERT_TRUE(sim.started());
    auto w = std::make_unique<Vantrel>();
    QStringList errors;
    w->errorPresenter = [&errors](const QString &text) { errors << text; };
    w->endProcess = [] {};
    connectToSim(*w, sim);
    ASSERT_TRUE(w->state.vna);
    EXPECT_EQ(w->state.vna->name, "NanoVNA-V2");
    EXPECT_EQ(w->state.data.size(), 101u);

    // Two segments of 201 points from the sweep settings.
    SweepSettingsWindow *settings = w->sweepSettingsWindow;
    settings->pointsPerSegmentInput->setValue(201);
    w->sweepStartInput->setText(QStringLiteral("50MHz"));
    w->sweepEndInput->setText(QStringLiteral("150MHz"));
    w->sweepCountInput->setText(QStringLiteral("2"));
    w->btnSweep->click();
    const auto points = [&w] {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return w->state.data.size();
    };
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w) && points() == 402u; }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    EXPECT_EQ(w->state.data.front().freq, 50000000);
    EXPECT_LE(w->state.data.back().freq, 150000000);
    EXPECT_EQ(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                        QStringLiteral("Vantrel"))
                  .value(QStringLiteral("PointsPerSegment"))
                  .toInt(),
              201);
    screenshot(w.get(), QStringLiteral("v2-main-window"));
    screenshot(settings, QStringLiteral("v2-sweep-settings"));

    w->displayDeviceSettingsWindow();
    auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    EXPECT_EQ(device->statusLabel->text(), "Connected to NanoVNA-V2.");
    EXPECT_FALSE(device->btnCaptureScreenshot->isEnabled());
    EXPECT_FALSE(
        device->featureList
            ->findItems(QStringLiteral("No screenshots (the protocol has none)"), Qt::MatchExactly)
            .isEmpty());
    screenshot(device, QStringLiteral("v2-device-settings"));
}
