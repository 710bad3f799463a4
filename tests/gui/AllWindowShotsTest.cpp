// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of every window against the simulator, for a person to look at. Runs only when
// VANTREL_SHOTS_DIR names a folder; VANTREL_SHOTS_FONT (points) and VANTREL_SHOTS_DARK (1)
// go into the INI before the window starts, VANTREL_SHOTS_MODEL names the simulator's model. Use
// xvfb-run with QT_QPA_PLATFORM=xcb.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/link/ConnectionAttempt.h"
#include "core/link/DeviceQuery.h"
#include "gui/analysis/AnalysisWindow.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerSettingsWindow.h"
#include "gui/windows/BandsWindow.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>

namespace {

// Twenty rounds with 5 ms of sleep give at least 100 ms, and about 300 ms when each round also
// uses its 10 ms for events. The sleeps give the window system time to answer with expose and
// resize events, which a loop without pauses could miss.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

void showWin(QWidget *w) {
    w->show();
    w->activateWindow();
}

// Clicks the first visible button with exactly this text and returns at once, since the click may
// close the window. A missing button is only printed, so the remaining pictures are still taken.
void press(QWidget *w, const QString &text) {
    for (QPushButton *b : w->findChildren<QPushButton *>())
        if (b->text() == text && b->isVisible()) {
            b->click();
            return;
        }
    std::cout << "no visible button " << text.toStdString() << std::endl;
}

TEST(AllWindowShots, Pictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    QDir().mkpath(dir);
    guiTestApp();
    // VANTREL_SHOTS_MODEL picks the simulator's analyser (v2, v2plus4, ...).
    QStringList simArgs{"--dut", "bandpass:100M,20M,3"};
    // Choosing a model also passes "--scan-ms 0"; without the variable the simulator keeps its own
    // defaults for both.
    if (qEnvironmentVariableIsSet("VANTREL_SHOTS_MODEL"))
        simArgs << "--model" << qEnvironmentVariable("VANTREL_SHOTS_MODEL") << "--scan-ms"
                << "0";
    SimProcess sim(simArgs);
    ASSERT_TRUE(sim.started());
    clearVantrelSettings();
    writeVantrelSetting("CheckForUpdates", "No");
    writeVantrelSetting("FontSize", qEnvironmentVariable("VANTREL_SHOTS_FONT", "10"));
    // The presence of the variable decides, not its value.
    writeVantrelSetting("DarkMode", qEnvironmentVariableIsSet("VANTREL_SHOTS_DARK"));
    Vantrel app;
    app.endProcess = [] {};
    QStringList errors;
    // Error texts are collected instead of waiting for someone to close a box, and are printed at
    // the end of the run.
    app.errorPresenter = [&](const QString &text) { errors << text; };
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Takes two pictures of each state after the events have settled: the widget by itself, whose
    // saving is checked, and the whole screen, whose saving is not.
    auto shot = [&](QWidget *w, const QString &name) {
        settle();
        EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + ".png")));
        // The whole screen shows where the window sits and whether it leaves the screen.
        QGuiApplication::primaryScreen()->grabWindow(0).save(
            QDir(dir).filePath(name + "-screen.png"));
    };
    app.move(0, 0);
    app.show();
    shot(&app, "main-start");
    setSweepRange(app, "50MHz", "150MHz");
    // QLineEdit emits textEdited only for typing, not for setText(), so the signal is sent by hand
    // to make the new range count as the user's input.
    Q_EMIT app.sweepPanel->sweepEndInput->textEdited(app.sweepPanel->sweepEndInput->text());
    startConnecting(app, sim.portPath());
    // Connecting leads to a first sweep, so both have to be over before the picture shows data.
    ASSERT_TRUE(waitFor([&] { return !app.connection->isBusy() && sweepIdle(app); }));
    shot(&app, "main-swept");

    DisplaySettingsWindow *d = app.displaySetupWindow;
    const std::pair<const char *, QWidget *> windows[] = {
        {"display-settings", d},
        {"marker-settings", d->marker_window},
        {"sweep-settings", app.sweepSettingsWindow},
        {"bands", d->bandsWindow},
        {"device-settings", app.deviceSettingsWindow},
        {"about", app.aboutWindow},
        {"calibration", app.calibrationWindow},
        {"tdr", app.tdr_window},
        {"files", app.fileWindow},
    };
    for (const auto &named : windows) {
        showWin(named.second);
        shot(named.second, named.first);
        // Hidden again so that it does not cover the next window in the picture of the whole
        // screen.
        named.second->hide();
    }

    auto *a = qobject_cast<AnalysisWindow *>(app.analysis_window);
    ASSERT_NE(a, nullptr);
    showWin(a);
    // Marker 1 in the passband, as a user places it before an analysis.
    app.markers[0]->setFrequency("100000000");
    // Starts no sweep: the window updates from the data it already holds, with marker 1 at its new
    // place.
    app.dataUpdated();
    shot(&app, "main-marker1");
    for (int i = 0; i < a->analysis_list->count(); ++i) {
        a->analysis_list->setCurrentIndex(i);
        settle();
        a->runAnalysis();
        // "Band-pass filter" becomes "analysis-band-pass-filter.png".
        QString name = a->analysis_list->itemText(i).toLower();
        name.replace(' ', '-');
        shot(a, "analysis-" + name);
    }
    shot(&app, "main-after-analysis");
    a->hide();

    // Settings windows after their buttons.
    MarkerSettingsWindow *m = d->marker_window;
    // The window is shown again before each button, because a button may have closed it and
    // press() finds only visible ones. The second picture shows what the window holds when it is
    // opened again.
    for (const char *button : {"Apply", "OK", "Cancel"}) {
        showWin(m);
        settle();
        press(m, button);
        QString name = QString::fromLatin1(button).toLower();
        shot(&app, "main-after-marker-" + name);
        showWin(m);
        shot(m, "marker-settings-after-" + name);
        m->hide();
    }
    showWin(app.deviceSettingsWindow);
    settle();
    press(app.deviceSettingsWindow, "Cancel");
    shot(&app, "main-after-device-cancel");
    auto *device = qobject_cast<DeviceSettingsWindow *>(app.deviceSettingsWindow);
    ASSERT_NE(device, nullptr);
    device->captureScreenshot();
    // The screenshot is fetched from the device in the background, so its window is used only
    // after the query has ended.
    ASSERT_TRUE(waitFor([&] { return !app.deviceQuery->isBusy(); }));
    for (int scale : {1, 2}) {
        device->screenshotWindow->setScale(scale);
        shot(device->screenshotWindow, QStringLiteral("screenshot-%1x").arg(scale));
    }
    device->screenshotWindow->hide();
    device->hide();

    app.chartBoard->popoutChart(app.chartBoard->s11LogMag);
    // The popped-out copy is the chart added last to the list.
    Chart *popout = app.chartBoard->subscribing_charts.last();
    shot(popout, "popout-s11-logmag");
    popout->close();

    // The calibration assistant, each box as it is shown, answered to go on.
    auto *cal = static_cast<CalibrationWindow *>(app.calibrationWindow);
    int boxes = 0;
    // Takes the place of running the box modally, which would wait for a person. Each box is
    // shown, pictured under a running number, hidden and answered by the returned button.
    cal->runBox = [&](QMessageBox &box) {
        box.show();
        QString name = box.windowTitle();
        name.replace(' ', '-');
        shot(&box, QStringLiteral("box-%1-%2").arg(++boxes).arg(name));
        box.hide();
        // From the 21st box on the answer is Cancel, so an assistant that keeps asking cannot hold
        // up the run for ever.
        if (boxes > 20)
            return int(QMessageBox::Cancel);
        // Decided before the general choice below, which would take Ok or Yes first if the box
        // offered them.
        if (box.windowTitle() == "Calibrate complete")
            return int(QMessageBox::Apply);
        // The first of these that the box offers is the answer: a box with Yes and No gets Yes,
        // and one with none of the three gets Cancel.
        for (auto b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Apply})
            if (box.standardButtons() & b)
                return int(b);
        return int(QMessageBox::Cancel);
    };
    showWin(cal);
    settle();
    cal->btn_automatic->click();
    // The assistant works in steps across the event loop, the connection and the thread pool, so
    // all of them must be at rest. EXPECT lets the later pictures be taken even if this wait
    // fails.
    EXPECT_TRUE(waitFor([&] {
        return cal->nextStep == -1 && cal->btn_automatic->isEnabled() &&
               !app.connection->isBusy() && app.state.threadpool.activeThreadCount() == 0;
    }));
    shot(cal, "calibration-after-assistant");
    shot(&app, "main-after-assistant");
    cal->hide();

    // The main window as big as the screen.
    app.resize(screen.size() - QSize(0, 30));
    shot(&app, "main-screen-size");
    // Ends the link to the first simulator before the window is connected to a second one.
    app.connectionPanel->stopSerial();

    // An analyser lost while reconnecting is on: the status line says what goes on.
    {
        // Held by a pointer so that reset() below can end the simulator in the middle of the test,
        // which to the window looks like an analyser pulled out.
        auto lost = std::make_unique<SimProcess>(QStringList{"--dut", "load"});
        ASSERT_TRUE(lost->started());
        app.connectionPanel->autoReconnect->checkBox->setChecked(true);
        startConnecting(app, lost->portPath());
        EXPECT_TRUE(waitFor([&] {
            return app.state.serial.isOpen() && !app.connection->isBusy() && sweepIdle(app);
        }));
        lost.reset();
        EXPECT_TRUE(waitFor([&] { return app.connectionPanel->autoReconnect->isLooking(); }));
        shot(&app, "main-looking");
        // Turned off again so that the search for a device does not go on while the window closes.
        app.connectionPanel->autoReconnect->checkBox->setChecked(false);
    }
    app.hide();
    for (const QString &e : errors)
        std::cout << "error box: " << e.toStdString() << std::endl;
}

} // namespace
