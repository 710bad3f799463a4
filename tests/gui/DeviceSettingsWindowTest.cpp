// SPDX-License-Identifier: GPL-3.0-or-later
// The device settings and screenshot windows against vantrel-sim over a pseudo-terminal.
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "Wait.h"

#include "core/hardware/VNA.h"
#include "core/link/DeviceQuery.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/windows/AboutWindow.h"
#include "gui/windows/DeviceSettingsWindow.h"
#include "gui/windows/ScreenshotWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Tests the device settings window and the screenshot window reached through it, inside a main
// window connected to a simulated analyser. SetUp builds the main window and picks the settings
// window out of it; connectTo then joins it to a simulator and waits for the first sweep.
// Questions to the device run in the background, so settle must come between a refresh or capture
// and the checks on its result. The list errors gathers messages from the main and the screenshot
// window, and TearDown ends a running sweep before the window is destroyed.
QStringList items(const QListWidget *list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Opens the settings anew instead of using the window's own object, so the tests see what was
// actually stored.
QVariant storedSetting(const QString &key) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    return s.value(key);
}

class DeviceWindow : public testing::Test {
protected:
    void SetUp() override {
        clearVantrelSettings();
        // Has to come after the clear, which would wipe it, and before the main window is built
        // and reads its settings.
        writeVantrelSetting(QStringLiteral("CheckForUpdates"), QStringLiteral("No"));
        app = makeMainWindow(&errors);
        // The main window keeps ownership; this pointer is valid only as long as app is.
        window = qobject_cast<DeviceSettingsWindow *>(app->deviceSettingsWindow);
        ASSERT_NE(window, nullptr);
        // Records the message instead of presenting it, so a failure can be checked without anyone
        // answering a dialog.
        window->screenshotWindow->errorPresenter = [this](const QString &t, const QString &) {
            errors << t;
        };
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, possibly before app was set.
        if (app) {
            // Without the stop, a test that left a long sweep running would hold up the wait
            // below.
            stopSweep(*app);
            waitFor([&] { return idle(); });
        }
        app.reset();
    }

    bool idle() const {
        // Both parts are needed: the flag can still be clear while a queued worker has not begun,
        // and a finished worker may not yet have left its thread.
        return !app->state.worker->running && app->state.threadpool.activeThreadCount() == 0;
    }

    // Waits for the question to the analyser under way (it runs off the GUI thread).
    void settle() {
        ASSERT_TRUE(waitFor([&] { return !app->deviceQuery->isBusy(); }));
    }

    // Connects and waits for the initial sweep to end.
    void connectTo(const SimProcess &sim) {
        ASSERT_TRUE(sim.started());
        startConnecting(*app, sim.portPath());
        ASSERT_EQ(app->connectionPanel->btnSerialToggle->text(), "Disconnect");
        // Connecting runs in the background: wait for it, then for the first sweep.
        ASSERT_TRUE(waitFor([&] {
            // Idle alone would also hold in the gap between connecting and the first sweep; the
            // enabled button closes that gap.
            return !app->connection->isBusy() && idle() && app->sweepPanel->btnSweep->isEnabled();
        }));
    }

    std::unique_ptr<Vantrel> app;
    DeviceSettingsWindow *window = nullptr;
    QStringList errors;
};

TEST_F(DeviceWindow, DisconnectedShowsNotConnected) {
    EXPECT_EQ(window->windowTitle(), "Device settings");
    app->displayDeviceSettingsWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->statusLabel->text(), "Not connected.");
    EXPECT_EQ(window->calibrationStatusLabel->text(), "Not connected.");
    EXPECT_EQ(items(window->featureList), QStringList{"Not connected."});
    EXPECT_FALSE(window->btnCaptureScreenshot->isEnabled());
    // No choice is stored after the clear, so this is the default.
    EXPECT_TRUE(window->validateInputCheckBox->isChecked());
    EXPECT_EQ(window->validateInputCheckBox->text(), "Validate received data");
}

TEST_F(DeviceWindow, ConnectedModels) {
    struct Case {
        QStringList args;
        QString name;
        bool screenshots;
    };
    // The first and last rows have the same model name but differ in screenshots, so the feature
    // must follow what the device offers and not its name.
    const Case cases[] = {
        {{}, "NanoVNA", true},
        {{"--model", "nanovna-h"}, "NanoVNA-H", true},
        {{"--model", "nanovna-f", "--firmware", "0.2.3-2"}, "NanoVNA-F", true},
        {{"--no-capture"}, "NanoVNA", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Each round has its own simulator, while the settings window is reused, so anything left
        // over from the model before would show up here.
        SimProcess sim(c.args);
        connectTo(sim);
        window->show();
        // The calibration line is an answer from the analyser and is only there once the
        // background question has ended.
        settle();
        EXPECT_EQ(window->statusLabel->text(), "Connected to " + c.name + ".");
        // Beside its "Calibration:" caption, without the analyser's own "cal:".
        EXPECT_EQ(window->calibrationStatusLabel->text(), "load open short thru isoln applied");
        const QStringList features = items(window->featureList);
        ASSERT_GE(features.size(), 2);
        // The first row is the model with its firmware version; the remaining rows must equal the
        // driver's own feature list.
        EXPECT_EQ(features.first(), c.name + " v0.2.3-2");
        EXPECT_EQ(features.mid(1), app->state.vna->getFeatures());
        EXPECT_EQ(features.contains("Screenshots"), c.screenshots);
        EXPECT_EQ(window->btnCaptureScreenshot->isEnabled(), c.screenshots);

        // The about window names the firmware the device reported.
        auto *about = qobject_cast<AboutWindow *>(app->aboutWindow);
        ASSERT_NE(about, nullptr);
        about->show();
        EXPECT_EQ(about->firmwareLabel->text(), "NanoVNA Firmware Version: " + c.name + " 0.2.3-2");
        about->hide();

        window->hide();
        app->connectionPanel->stopSerial();
        // Refreshing without a connection has nothing to ask the device, so its result is checked
        // at once.
        window->btnRefresh->click();
        EXPECT_EQ(window->statusLabel->text(), "Not connected.");
        EXPECT_FALSE(window->btnCaptureScreenshot->isEnabled());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DeviceWindow, RefreshAndCaptureDuringASweepLeaveTheDeviceAlone) {
    SimProcess sim({"--scan-ms", "200"});
    connectTo(sim);
    setSegments(*app, QStringLiteral("30"));
    startSweep(*app);
    ASSERT_TRUE(waitFor([&] { return app->state.worker->running.load(); }));
    // Marks the present end of the command log, so that commands sent while connecting are not
    // counted below.
    const int before = sim.commandLog().size();
    window->btnRefresh->click();
    // No settle is needed: during a sweep the text is set directly, without a question to the
    // device.
    EXPECT_EQ(window->calibrationStatusLabel->text(), "(Sweep running)");
    EXPECT_EQ(window->statusLabel->text(), "Connected to NanoVNA.");
    // The button stays enabled, so captureScreenshot itself has to refuse while a sweep runs.
    EXPECT_TRUE(window->btnCaptureScreenshot->isEnabled());
    window->captureScreenshot();
    settle();
    EXPECT_FALSE(window->screenshotWindow->isVisible());
    EXPECT_TRUE(window->screenshotWindow->pix.isNull());
    // If the sweep had already ended, the checks above would prove nothing about a busy device.
    ASSERT_TRUE(app->state.worker->running.load()) << "the sweep ended too early for the test";
    stopSweep(*app);
    ASSERT_TRUE(waitFor([&] { return idle(); }));
    // Read only after the sweep has stopped, so that a command held back until then would be found
    // too.
    const QStringList after = sim.commandLog().mid(before);
    EXPECT_FALSE(after.contains("cal")) << after.join(", ").toStdString();
    EXPECT_FALSE(after.contains("capture")) << after.join(", ").toStdString();
}

TEST_F(DeviceWindow, CaptureScaleAndSave) {
    SimProcess sim;
    connectTo(sim);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ScreenshotWindow *shot = window->screenshotWindow;
    EXPECT_EQ(shot->windowTitle(), "Screenshot");

    window->show();

    settle();
    window->btnCaptureScreenshot->click();
    settle();
    ASSERT_TRUE(shot->isVisible());
    ASSERT_EQ(shot->pix.size(), QSize(320, 240));
    EXPECT_EQ(shot->size(), QSize(320, 240));
    const QStringList expected = {"Original size (320x240)", "2x size (640x480)",
                                  "3x size (960x720)", "4x size (1280x960)", "5x size (1600x1200)"};
    QStringList menu;
    for (QAction *a : shot->actions())
        menu << a->text();
    // The order matters, because the cases below pick a size by its position in this menu.
    EXPECT_EQ(menu, expected + QStringList{"Save image"});

    struct Case {
        int action; // index of the size entry
        QSize size;
    };
    // Going back to the original size last shows that scaling starts from the capture and not from
    // the picture shown before.
    const Case cases[] = {{1, {640, 480}}, {2, {960, 720}}, {0, {320, 240}}};
    for (const Case &c : cases) {
        shot->sizeActions.at(c.action)->trigger();
        // Lets the resize take effect before the window's size is read.
        QCoreApplication::processEvents();
        // A scale larger than the screen is held to it and shown whole, scaled down.
        EXPECT_EQ(shot->size(), screen_fit::within(shot, c.size));
        const QString path = dir.filePath(QStringLiteral("shot%1.png").arg(c.action));
        EXPECT_EQ(shot->saveScreenshotTo(path), "");
        const QImage saved(path);
        EXPECT_EQ(saved.size(), c.size.scaled(shot->size(), Qt::KeepAspectRatio))
            << path.toStdString();
    }
    // Saved as shown: the 2x picture is the capture with every pixel doubled.
    shot->sizeActions.at(1)->trigger();
    const QString twice = dir.filePath(QStringLiteral("twice.bmp"));
    ASSERT_EQ(shot->saveScreenshotTo(twice), "");
    // Both pictures are brought to the same pixel format so that their values can be compared
    // directly; BMP keeps the colours without loss.
    const QImage big = QImage(twice).convertToFormat(QImage::Format_RGB32);
    const QImage small = shot->pix.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(big.size(), QSize(640, 480));
    // 2 * p + 1 is the lower right pixel of the 2x2 block made from p. For the corner (319, 239)
    // that is (639, 479), the last pixel of the large picture.
    for (const QPoint p : {QPoint(0, 0), QPoint(100, 37), QPoint(319, 239), QPoint(160, 120)})
        EXPECT_EQ(big.pixel(2 * p.x() + 1, 2 * p.y() + 1), small.pixel(p));

    // A second capture keeps the window's size and shows the new picture scaled to it.
    shot->resize(800, 700);
    QCoreApplication::processEvents();
    window->captureScreenshot();
    settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(shot->size(), QSize(800, 700));
    // 320x240 fits into 800x700 at the smaller factor, 800 / 320 = 2.5, which gives 800x600 and
    // leaves space in the height.
    EXPECT_EQ(shot->pixmap(Qt::ReturnByValue).size(), QSize(800, 600));
    const QString kept = dir.filePath(QStringLiteral("kept.jpg"));
    ASSERT_EQ(shot->saveScreenshotTo(kept), "");
    // JPEG is lossy, so only the size is compared here.
    EXPECT_EQ(QImage(kept).size(), QSize(800, 600));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(DeviceWindow, IncompleteScreenIsReportedNotShown) {
    SimProcess sim({"--fault", "short-capture:1"});
    connectTo(sim);
    window->captureScreenshot();
    settle();
    EXPECT_EQ(errors, QStringList{"The analyser did not send its screen."});
    EXPECT_FALSE(window->screenshotWindow->isVisible());
    // A partial picture must not be kept either, or it could later be saved as if it were whole.
    EXPECT_TRUE(window->screenshotWindow->pix.isNull());
    // The next capture is whole again.
    errors.clear();
    window->captureScreenshot();
    settle();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(window->screenshotWindow->pix.size(), QSize(320, 240));
}

TEST_F(DeviceWindow, FailedSaveKeepsTheOldFileAndSaysSo) {
    SimProcess sim;
    connectTo(sim);
    QTemporaryDir dir;
    window->captureScreenshot();
    settle();
    ScreenshotWindow *shot = window->screenshotWindow;
    ASSERT_FALSE(shot->pix.isNull());
    const QString existing = dir.filePath(QStringLiteral("old.xyz"));
    {
        // The inner scope closes the file, so its content is on disk before the save is tried on
        // the same path.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    struct Case {
        QString path;
    };
    const Case cases[] = {
        {existing},                                             // no such image format
        {dir.filePath(QStringLiteral("missing/folder/a.png"))}, // folder does not exist
    };
    for (const Case &c : cases) {
        const QString error = shot->saveScreenshotTo(c.path);
        // Only the beginning is compared, since the rest of the message may depend on the cause.
        EXPECT_TRUE(error.startsWith("Could not save the screenshot to " + c.path))
            << error.toStdString();
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // A save that opened the target before finding out that it cannot write the format would have
    // emptied it.
    EXPECT_EQ(f.readAll(), "keep me");
}

TEST_F(DeviceWindow, EmptyScreenshotWindowOnlyLogs) {
    LogCapture log;
    window->screenshotWindow->saveScreenshot();
    EXPECT_TRUE(log.has(vlog::Level::Warning,
                        QStringLiteral("The user got shown an empty screenshot window?")));
    // Without a picture, saving to a path must report a problem and must not create the file.
    EXPECT_NE(window->screenshotWindow->saveScreenshotTo(QStringLiteral("/tmp/never.png")), "");
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/never.png")));
}

TEST_F(DeviceWindow, ValidationReachesDriverAndSettings) {
    SimProcess sim;
    connectTo(sim);
    ASSERT_TRUE(app->state.vna->validateInput.load());
    window->validateInputCheckBox->setChecked(false);
    // The tick box acts on the driver in use, without a new connection.
    EXPECT_FALSE(app->state.vna->validateInput.load());
    EXPECT_EQ(storedSetting(QStringLiteral("SerialInputValidation")).toBool(), false);
    window->validateInputCheckBox->setChecked(true);
    EXPECT_TRUE(app->state.vna->validateInput.load());
    EXPECT_EQ(storedSetting(QStringLiteral("SerialInputValidation")).toBool(), true);

    // The next connection takes the stored choice.
    window->validateInputCheckBox->setChecked(false);
    app->connectionPanel->stopSerial();
    connectTo(sim);
    // The driver is fetched again from the state after reconnecting, and it must start with the
    // stored choice rather than with the default.
    EXPECT_FALSE(app->state.vna->validateInput.load());
}

TEST_F(DeviceWindow, StoredValidationTicksTheBox) {
    // Stored before the second main window is built, because the box takes its state from the
    // settings then.
    writeVantrelSetting(QStringLiteral("SerialInputValidation"), false);
    Vantrel other;
    // An empty function keeps this extra window from ending the test process when it goes.
    other.endProcess = [] {};
    auto *w = qobject_cast<DeviceSettingsWindow *>(other.deviceSettingsWindow);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->validateInputCheckBox->isChecked());
}

} // namespace
