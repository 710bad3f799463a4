// SPDX-License-Identifier: GPL-3.0-or-later
// The main window with V2-class analysers (vantrel-sim --model v2, v2plus4): one "Connect" finds
// them, they sweep the default, larger and the board's largest segments, the device settings
// window shows the board, its firmware and serial number and captures its screen, and the
// board leaves its USB mode on Disconnect and when the program ends.
#include "CalibrationHarness.h"
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/hardware/VNA.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/widgets/WrappedText.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSettings>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {
// The main window connected to one simulated V2 board, with the error boxes it showed.
struct Connected {
    Connected(const char *model, const char *dut)
        : sim({"--model", model, "--dut", dut, "--scan-ms", "0"}) {
        clearVantrelSettings();
        w = makeMainWindow(&errors);
        if (sim.started())
            connectToSim(*w, sim);
    }
    SimProcess sim;
    std::unique_ptr<Vantrel> w;
    QStringList errors;
};
} // namespace

TEST(V2Analyser, ConnectsSweepsAndShowsItsSettings) {
    Connected c("v2", "bandpass:100M,20M,3");
    SimProcess &sim = c.sim;
    auto &w = c.w;
    QStringList &errors = c.errors;
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(w->state.vna);
    EXPECT_EQ(w->state.vna->name, "NanoVNA-V2");
    EXPECT_EQ(w->state.data.size(), 101u);

    // Two segments of 201 points from the sweep settings.
    SweepSettingsWindow *settings = w->sweepSettingsWindow;
    settings->pointsPerSegmentInput->setValue(201);
    setSweepRange(*w, QStringLiteral("50MHz"), QStringLiteral("150MHz"));
    setSegments(*w, QStringLiteral("2"));
    press(*w, WindowButton::Sweep);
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
    EXPECT_EQ(device->boardLabel->text(), "V2_2 (S-A-A-2)");
    EXPECT_EQ(device->firmwareLabel->text(), "V2 1.x, version 1.3");
    EXPECT_EQ(device->serialNumberLabel->text(), "36140620574E393011003FA2");
    EXPECT_TRUE(device->boardLabel->isVisible());
    EXPECT_TRUE(device->deviceAveragingInput->isEnabled());
    EXPECT_TRUE(waitFor([&] { return device->btnCaptureScreenshot->isEnabled(); }));
    screenshot(device, QStringLiteral("v2-device-settings"));

    // The screen through register 0xee, and the device's own averaging written before the
    // next segment.
    device->btnCaptureScreenshot->click();
    ASSERT_TRUE(waitFor([&] { return device->screenshotWindow->isVisible(); }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    device->deviceAveragingInput->setValue(4);
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return sweepIdle(*w); }));
    EXPECT_TRUE(sim.commandLog().contains("write1 40 4"));

    // Disconnect hands the board back to its own screen and sweep.
    press(*w, WindowButton::Connect);
    EXPECT_TRUE(waitFor([&] { return sim.commandLog().contains("usb mode off"); }, 5000));
    device->updateFields();
    EXPECT_FALSE(device->boardLabel->isVisible());
    EXPECT_FALSE(device->deviceAveragingInput->isEnabled());
}

// A V2 Plus4 sweeps its most, 65,536 points in one segment, chosen as "max"; closing the
// program hands it back to its own screen.
TEST(V2Analyser, Plus4SweepsTheBoardsMaximum) {
    Connected c("v2plus4", "bandpass:1G,200M,3");
    SimProcess &sim = c.sim;
    auto &w = c.w;
    QStringList &errors = c.errors;
    ASSERT_TRUE(sim.started());
    SweepSettingsWindow *settings = w->sweepSettingsWindow;
    settings->updatePointsRange();
    EXPECT_EQ(settings->pointsRangeLabel->text(), "101 to 65536 on this analyser (V2 Plus4).");
    settings->pointsPerSegmentInput->setValue(SweepSettingsWindow::MaxPointsValue);
    EXPECT_EQ(settings->pointsPerSegmentInput->text(), "max");
    setSweepRange(*w, QStringLiteral("10MHz"), QStringLiteral("4GHz"));
    setSegments(*w, QStringLiteral("1"));
    press(*w, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        return sweepIdle(*w) && w->state.data.size() == 65536u;
    }));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
    // The sweep on connecting and this one: each one FIFO read.
    EXPECT_EQ(sim.commandLog().count("fifo 30 0"), 2);
    screenshot(w.get(), QStringLiteral("v2plus4-main-window"));
    w->displayDeviceSettingsWindow();
    auto *device = static_cast<DeviceSettingsWindow *>(w->deviceSettingsWindow);
    EXPECT_EQ(device->boardLabel->text(), "V2 Plus4");
    screenshot(device, QStringLiteral("v2plus4-device-settings"));
    w->close();
    EXPECT_TRUE(waitFor([&] { return sim.commandLog().contains("usb mode off"); }, 5000));
}

// What the user is told: a board in bootloader mode is refused at once, and a segment damaged
// twice ends the sweep with the damage in its words (the port stays open). The boxes as shown.
TEST(V2Analyser, BootloaderModeAndDamageAreSaid) {
    struct Case {
        const char *model;
        const char *fault; // a control line before the sweep, or none
        QString start;     // how the message begins
        bool open;         // connected afterwards
    };
    const Case cases[] = {
        {"v2-bootloader", nullptr, QStringLiteral("The analyser on %1 is in bootloader mode"),
         false},
        {"v2", "fault bad-checksum 200",
         QStringLiteral("The analyser sent damaged readings (a checksum did not match) twice: "
                        "the segment "),
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        Connected rig(c.model, "load");
        ASSERT_TRUE(rig.sim.started());
        if (c.fault) {
            ASSERT_TRUE(rig.errors.isEmpty()) << rig.errors.join("; ").toStdString();
            ASSERT_TRUE(rig.sim.control(QString::fromLatin1(c.fault)));
            press(*rig.w, WindowButton::Sweep);
            ASSERT_TRUE(waitFor([&] { return sweepIdle(*rig.w) && !rig.errors.isEmpty(); }));
        }
        ASSERT_EQ(rig.errors.size(), 1);
        const QString text = rig.errors[0];
        EXPECT_TRUE(text.startsWith(c.start.arg(rig.sim.portPath()))) << text.toStdString();
        EXPECT_EQ(rig.w->state.serial.isOpen(), c.open);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), QString(), QMessageBox::Ok,
                        rig.w.get());
        wrapped_text::set_text(box, text);
        screenshot(&box, QStringLiteral("v2-box-") + QLatin1String(c.model));
    }
}
