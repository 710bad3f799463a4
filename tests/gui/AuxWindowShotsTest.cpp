// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the device settings, screenshot and about windows for a person to look at, at a
// small and a large font, light and dark. Runs only when VANTREL_SHOTS_DIR names a folder
// (use a real display, e.g. xvfb-run, with QT_QPA_PLATFORM=xcb).
#include "GuiTestApp.h"
#include "LocalHttpServer.h"
#include "MainWindowDriver.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/link/ConnectionAttempt.h"
#include "core/link/DeviceQuery.h"
#include "gui/app/AutoReconnect.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Draws several windows of the program into PNG files, once for each of three looks. The single
// test starts one simulator and one local update server, then builds a fresh main window per look,
// with settings, font and palette put in place before the window is constructed. Each pass walks
// from the disconnected state through connecting, a device query, a screenshot and an update check
// to a staged reconnection, and save() grabs a picture at each stop. The order matters: the
// disconnected picture has to come before the connection, and the port is given back before the
// next pass.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(53, 53, 53));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(35, 35, 35));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, QColor(53, 53, 53));
    p.setColor(QPalette::ButtonText, Qt::white);
    return p;
}

// Pass fit as false for a window the caller has sized, since adjustSize() would replace that size.
// Events are handled both before and after the pause, so layout and paint work posted meanwhile is
// done before the grab. A picture that cannot be written fails the test but does not end it, so
// the remaining ones are still taken.
void save(QWidget *w, const QString &dir, const QString &name, bool fit = true) {
    if (fit)
        w->adjustSize();
    QCoreApplication::processEvents();
    QThread::msleep(100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

TEST(AuxWindowShots, Pictures) {
    const QString dir = qEnvironmentVariable("VANTREL_SHOTS_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "VANTREL_SHOTS_DIR not set";
    guiTestApp();
    LocalHttpServer server;
    server.route(
        "/vantrel/latest.json",
        LocalHttpServer::answer(200, R"({"version": "0.3.0", "url": "https://vantrel.org/dl"})"));
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    // Each look sets its point size on a copy of this font, not on the one the previous look left
    // behind.
    const QFont base = QApplication::font();
    struct Look {
        const char *name;
        int points;
        bool dark;
    };
    for (const Look &look :
         {Look{"small", 7, false}, Look{"large", 12, false}, Look{"dark", 10, true}}) {
        // Clearing comes first in each pass, or values stored by the previous look's window would
        // carry over into this one.
        clearVantrelSettings();
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        writeVantrelSetting(QStringLiteral("UpdateServer"), server.baseUrl());
        // The window applies its stored font size when it starts.
        writeVantrelSetting(QStringLiteral("FontSize"), QString::number(look.points));
        QFont font(base);
        font.setPointSize(look.points);
        QApplication::setFont(font);
        QApplication::setPalette(look.dark ? darkPalette() : QPalette());
        Vantrel app;
        app.endProcess = [] {};
        // A modal box would wait for a click nobody gives.
        app.errorPresenter = [](const QString &text) { ADD_FAILURE() << qPrintable(text); };
        auto *device = qobject_cast<DeviceSettingsWindow *>(app.deviceSettingsWindow);
        auto *about = qobject_cast<AboutWindow *>(app.aboutWindow);
        ASSERT_TRUE(device && about);
        const QString suffix = QString::fromLatin1(look.name);

        device->show();
        save(device, dir, "device-disconnected-" + suffix);
        startConnecting(app, sim.portPath());
        // The connection runs off the GUI thread, then the first sweep.
        ASSERT_TRUE(waitFor([&] { return !app.connection->isBusy() && sweepIdle(app); }));
        // The fields are filled by a query that outlasts this call, so the picture waits until the
        // query is idle.
        device->updateFields();
        ASSERT_TRUE(waitFor([&] { return !app.deviceQuery->isBusy(); }));
        save(device, dir, "device-connected-" + suffix);
        device->captureScreenshot();
        ASSERT_TRUE(waitFor([&] { return !app.deviceQuery->isBusy(); }));
        device->screenshotWindow->setScale(2);
        save(device->screenshotWindow, dir, "screenshot-2x-" + suffix);

        about->show();
        save(about, dir, "about-" + suffix);
        about->btnCheckForUpdates->click();
        ASSERT_TRUE(waitFor([&] { return !about->checker.isRunning(); }));
        QCoreApplication::processEvents();
        save(about, dir, "about-update-" + suffix);
        // The test holds no pointer to the box the update check may open, so it searches the
        // top-level windows. Closing it with done() keeps it out of the later pictures.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                save(box, dir, "update-box-" + suffix);
                box->done(0);
            }
        app.sweepSettingsWindow->saveFolderInput->setText(QDir::tempPath());
        app.sweepSettingsWindow->saveEverySweep->setChecked(true);
        app.sweepSettingsWindow->show();
        save(app.sweepSettingsWindow, dir, "sweep-settings-" + suffix);
        app.sweepSettingsWindow->saveEverySweep->setChecked(false);
        // Averaging counts that leave nothing to average, refused with a message.
        app.sweepSettingsWindow->averagedSweepRadioButton->setChecked(true);
        app.sweepSettingsWindow->averages->setText(QStringLiteral("0"));
        // In Qt setText() does not emit textEdited, which stands for typing by the user. Emitting
        // it by hand runs whatever checks the typed count.
        Q_EMIT app.sweepSettingsWindow->averages->textEdited(QStringLiteral("0"));
        save(app.sweepSettingsWindow, dir, "sweep-settings-refused-" + suffix);
        app.sweepSettingsWindow->averages->setText(QStringLiteral("3"));
        Q_EMIT app.sweepSettingsWindow->averages->textEdited(QStringLiteral("3"));
        app.sweepSettingsWindow->singleSweepRadioButton->setChecked(true);
        app.sweepSettingsWindow->hide();
        app.connectionPanel->autoReconnect->checkBox->setChecked(true);
        // The loss is only reported, not real: the simulator keeps running because the next look
        // connects to it again.
        app.connectionPanel->autoReconnect->portLost(QStringLiteral("The port is gone."));
        app.resize(1350, 950);
        app.show();
        save(&app, dir, "main-reconnecting-" + suffix, false);
        app.connectionPanel->autoReconnect->stop();
        app.hide();
        // The next look opens the same simulator port, so this one lets go of it first.
        app.connectionPanel->stopSerial();
    }
    QApplication::setFont(base);
}

} // namespace
