// SPDX-License-Identifier: GPL-3.0-or-later
#include "GuiTestApp.h"
#include "LogCapture.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"

#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/widgets/ScreenFit.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <linux/capability.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Drives the main window as a user would, by typing into fields, pressing buttons and closing it,
// and checks labels, titles, markers, exports and stored settings. SetUp() clears the settings,
// and each test builds its window itself so that it can write settings beforehand.
// makeMainWindow() is handed the error list and the counter of process ends, so error boxes and
// the end of the program become values to compare. Most sweeps come from sweepOf() through
// saveData(), followed by dataUpdated() where labels or markers must follow. Ports are real paths
// or a pseudo-terminal; no analyser is needed.
class MainWindow : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    // Replaces a field's text as a user's paste would: one textEdited, then textChanged.
    static void type(QLineEdit *field, const QString &text) {
        field->selectAll();
        // A key event with code 0 and a text inserts the whole text at once. Sent letter by
        // letter, "30MHz" would pass through "3" and "30", and the linked fields would react to
        // those values too.
        QKeyEvent paste(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field, &paste);
    }

    static DatapointList sweepOf(int n, double re, double im) {
        DatapointList list;
        // Points start at 1 MHz in steps of 100 kHz and all carry the same value, so index 3 lies
        // at 1.3 MHz.
        for (int i = 0; i < n; ++i)
            list.emplace_back(1000000 + 100000 * i, re, im);
        return list;
    }

    // Both are written through pointers the window's hooks hold. As members of the fixture they
    // outlive the window, which is local to the test.
    QStringList errors;
    int processEnds = 0;
};

TEST_F(MainWindow, ConstructionDefaults) {
    auto w = makeMainWindow(&errors, &processEnds);
    EXPECT_EQ(w->windowTitle(), "Vantrel 0.2.2-1");
    ASSERT_EQ(w->markers.size(), 3);
    EXPECT_EQ(w->markers[0]->name, "Marker 1");
    EXPECT_EQ(w->markers[2]->color, QColor(0, 0, 255));
    EXPECT_TRUE(w->markers[0]->isMouseControlledRadioButton->isChecked());
    EXPECT_EQ(w->sweepPanel->sweepCountInput->text(), "1");
    // With no range entered there is no step to show, and the unit stands alone.
    EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(), "Hz/step");
    EXPECT_FALSE(w->sweepPanel->btnStopSweep->isEnabled());
    EXPECT_FALSE(w->btnResetReference->isEnabled());
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    // The default size, held to the room the screen leaves.
    EXPECT_EQ(w->size(), screen_fit::within(w.get(), QSize(1350, 950)));
    EXPECT_EQ(w->fileWindow->windowTitle(), "Files");
    // "Locked" and the markers' radio buttons form one exclusive group.
    w->markerPanel->lockedRadioButton->setChecked(true);
    // Checking "Locked" must uncheck the marker's button, which proves they share a group.
    EXPECT_FALSE(w->markers[0]->isMouseControlledRadioButton->isChecked());
}

TEST_F(MainWindow, MarkerCountFromSettings) {
    struct Case {
        int stored;
        int made;
    };
    // Zero and negative counts are raised to one marker, while eight is kept although the default
    // is three.
    for (const Case c : {Case{0, 1}, Case{-4, 1}, Case{8, 8}}) {
        SCOPED_TRACE(c.stored);
        // SetUp() runs once per test, so the loop clears the settings again for each case.
        clearVantrelSettings();
        writeVantrelSetting("MarkerCount", c.stored);
        writeVantrelSetting("Marker8Color", QColor(1, 2, 3));
        auto w = makeMainWindow(&errors, &processEnds);
        ASSERT_EQ(w->markers.size(), c.made);
        EXPECT_EQ(w->markers[0]->color, QColor(255, 0, 0));
        // These markers exist only in the case with eight. Six and seven show built-in colours;
        // the eighth takes the one stored above.
        if (c.made == 8) {
            EXPECT_EQ(w->markers[5]->color, QColor(255, 255, 0));
            EXPECT_EQ(w->markers[6]->color, QColor(Qt::darkGray));
            EXPECT_EQ(w->markers[7]->color, QColor(1, 2, 3));
        }
    }
}

TEST_F(MainWindow, StartAndStopTypedFillCenterSpanAndStep) {
    auto w = makeMainWindow(&errors, &processEnds);
    type(w->sweepPanel->sweepStartInput, "1MHz");
    type(w->sweepPanel->sweepEndInput, "30MHz");
    EXPECT_EQ(w->sweepPanel->sweepSpanInput->text(), "29MHz");
    EXPECT_EQ(w->sweepPanel->sweepCenterInput->text(), "15.5MHz");
    // 101 points have 100 gaps, so 29 MHz / 100 = 290 kHz.
    EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(), "290.0kHz/step");
    // The step follows the points per segment of the sweep settings.
    w->sweepSettingsWindow->pointsPerSegmentInput->setValue(1024);
    EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(),
              RFTools::formatShortFrequency(29000000.0 / 1023) + "/step");
    w->sweepSettingsWindow->pointsPerSegmentInput->setValue(101);
    EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(), "290.0kHz/step");
}

TEST_F(MainWindow, CenterAndSpanTyped) {
    auto w = makeMainWindow(&errors, &processEnds);
    type(w->sweepPanel->sweepStartInput, "1MHz");
    type(w->sweepPanel->sweepEndInput, "30MHz");
    // The start would be negative: start and stop stay.
    type(w->sweepPanel->sweepCenterInput, "1MHz");
    // A centre of 1 MHz with a span of 4 MHz would start at 1 - 2 = -1 MHz, so the range typed
    // before stays.
    type(w->sweepPanel->sweepSpanInput, "4MHz");
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepStartInput->text()), 1000000);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepEndInput->text()), 30000000);
    // A possible range writes start and stop, whose change updates the step.
    type(w->sweepPanel->sweepCenterInput, "10MHz");
    // The span of 4 MHz is still in its field, so a centre of 10 MHz gives 10 - 2 and 10 + 2.
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepStartInput->text()), 8000000);
    EXPECT_EQ(parseFrequency(w->sweepPanel->sweepEndInput->text()), 12000000);
    type(w->sweepPanel->sweepCountInput, "2");
    // Two segments of 101 points make 202 points and 201 gaps across the 4 MHz.
    EXPECT_EQ(w->sweepPanel->sweepStepLabel->text(),
              RFTools::formatShortFrequency(4000000.0 / 201) + "/step");
}

TEST_F(MainWindow, SummaryLabelsAndMarkers) {
    auto w = makeMainWindow(&errors, &processEnds);
    // The marker gets its frequency before there is a sweep; dataUpdated() must then find its
    // point, index 2.
    w->markers[0]->setFrequency("1.2MHz");
    DatapointList s11 = sweepOf(5, 0.5, 0.0);
    // One better point among equal ones fixes the expected minimum: a reflection of 0.2 gives an
    // SWR of 1.2 / 0.8 = 1.5 and 20 * log10(0.2) = -13.979 dB. The others, at 0.5, have an SWR of
    // 3.
    s11[2] = {1200000, 0.2, 0.0};
    w->saveData(s11, {}, "file.s1p");
    w->dataUpdated();
    EXPECT_EQ(readoutText(*w, Readout::MinSwr), "1.5 @ 1.20000MHz");
    EXPECT_EQ(readoutText(*w, Readout::ReturnLoss), "-13.979 dB");
    // Without S21 data the gain readouts stay empty.
    EXPECT_EQ(readoutText(*w, Readout::MinGain), "");
    EXPECT_EQ(readoutText(*w, Readout::MaxGain), "");
    EXPECT_EQ(w->markers[0]->location, 2);
    EXPECT_EQ(w->markers[0]->fieldText("actualfreq"), "1.20000 MHz");
    EXPECT_EQ(w->windowTitle(), "Vantrel 0.2.2-1 (Sweep: file.s1p @ 5 points)");
}

TEST_F(MainWindow, MarkerMovedByTyping) {
    auto w = makeMainWindow(&errors, &processEnds);
    w->saveData(sweepOf(5, 0.5, 0.0), sweepOf(5, 0.1, 0.0));
    w->dataUpdated();
    // 1.31 MHz falls between two points, and the marker goes to the nearer one at 1.30 MHz. An S21
    // of 0.1 reads as -20 dB.
    type(w->markers[1]->frequencyInput, "1.31MHz");
    EXPECT_EQ(w->markers[1]->location, 3);
    EXPECT_EQ(w->markers[1]->fieldText("actualfreq"), "1.30000 MHz");
    EXPECT_EQ(w->markers[1]->fieldText("s21gain"), "-20.000 dB");
}

TEST_F(MainWindow, OnePortReferenceDuringTwoPortSweep) {
    QTemporaryDir dir;
    const QString path = dir.filePath("open.s1p");
    ASSERT_TRUE(write_s1p(path, sweepOf(3, 1.0, 0.0)));
    auto w = makeMainWindow(&errors, &processEnds);
    w->saveData(sweepOf(5, 0.5, 0.0), sweepOf(5, 0.1, 0.2), "sweep A");
    w->sweepFiles->loadReferenceFrom(path);
    // The file brings S11 only, so the S21 reference is taken from the current sweep. The two
    // lists differ in length, and the title counts the 3 points from the file.
    EXPECT_EQ(w->referenceS11data, sweepOf(3, 1.0, 0.0));
    EXPECT_EQ(w->referenceS21data, sweepOf(5, 0.1, 0.2));
    EXPECT_TRUE(w->btnResetReference->isEnabled());
    EXPECT_EQ(w->windowTitle(), QString("Vantrel 0.2.2-1 (Sweep: sweep A @ 5 points, "
                                        "Reference: %1 @ 3 points)")
                                    .arg(path));
    w->resetReference();
    EXPECT_EQ(w->windowTitle(), "Vantrel 0.2.2-1 (Sweep: sweep A @ 5 points)");
    EXPECT_FALSE(w->btnResetReference->isEnabled());
}

TEST_F(MainWindow, CurrentAsReferenceAndSweepTitle) {
    auto w = makeMainWindow(&errors, &processEnds);
    w->setSweepTitle("Antenna A");
    // With no source given, the source text is built from the sweep title.
    w->saveData(sweepOf(4, 0.5, 0.0), {});
    EXPECT_TRUE(w->state.sweepSource().startsWith("Antenna A 20"));
    w->setReference();
    EXPECT_EQ(w->referenceS11data, sweepOf(4, 0.5, 0.0));
    EXPECT_EQ(w->referenceSource, w->state.sweepSource());
}

TEST_F(MainWindow, MarkerFrameToggleIsStored) {
    auto w = makeMainWindow(&errors, &processEnds);
    // isHidden() is asked because the window is never shown here: isVisible() would be false
    // whatever the button did.
    ASSERT_FALSE(w->markerPanel->marker_frame->isHidden());
    w->markerPanel->toggleMarkerFrame();
    EXPECT_TRUE(w->markerPanel->marker_frame->isHidden());
    EXPECT_EQ(w->markerPanel->showMarkerButton->text(), "Show data");
    // The value is read before any window closes, so the toggle itself must have stored it.
    EXPECT_FALSE(w->settings.value("MarkersVisible").toBool());
    // Written out and the first window destroyed before the second one reads the settings.
    w->settings.sync();
    w.reset();
    auto again = makeMainWindow(&errors, &processEnds);
    EXPECT_TRUE(again->markerPanel->marker_frame->isHidden());
    EXPECT_EQ(again->markerPanel->showMarkerButton->text(), "Show data");
}

TEST_F(MainWindow, SweepWhileDisconnectedStartsNothingAndSaysWhy) {
    auto w = makeMainWindow(&errors, &processEnds);
    // "1a" is no valid segment count, yet the missing connection is what must be reported.
    setSegments(*w, "1a");
    press(*w, WindowButton::Sweep);
    EXPECT_TRUE(w->sweepPanel->btnSweep->isEnabled());
    EXPECT_FALSE(w->sweepPanel->btnStopSweep->isEnabled());
    EXPECT_TRUE(w->sweepPanel->sweepStartInput->isEnabled());
    EXPECT_TRUE(w->statusBar->currentMessage().startsWith("Not connected: connect to the analyser"))
        << w->statusBar->currentMessage().toStdString();
    // The reason belongs in the status bar; no error box may appear for it.
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(MainWindow, PortThatCannotBeOpenedShowsTheError) {
    // Created ahead of the window, so that it also catches what is logged while connecting.
    LogCapture log;
    auto w = makeMainWindow(&errors, &processEnds);
    startConnecting(*w, "/nonexistent/port");
    EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_TRUE(log.contains("Tried to open /nonexistent/port and failed: "));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Could not open the serial port /nonexistent/port.\n"));
    EXPECT_TRUE(errors[0].contains("No such file or directory")) << errors[0].toStdString();
    // A failed attempt must not leave the connection busy.
    EXPECT_FALSE(w->connection->isBusy());
}

namespace {
// Root opens any file whatever its mode: for the scope, this thread (the window's, which opens
// the port) gives up the two capabilities that allow it, so a mode-000 port is refused as it is
// for a user without rights.
class WithoutFileAccessOverride {
public:
    // Only the effective set is reduced. The permitted set keeps both capabilities, which is what
    // lets the destructor raise them again.
    WithoutFileAccessOverride() {
        if (::syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Both capabilities have numbers below 32, so their bits are in the first of the two
        // words.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // Stays false if either call fails. The destructor then restores nothing, and in
        // particular never writes the zeroed saved_ after a failed read.
        active_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileAccessOverride() {
        if (active_)
            ::syscall(SYS_capset, &header_, saved_);
    }
    // A copy would restore the capabilities a second time, possibly in the middle of another
    // scope.
    WithoutFileAccessOverride(const WithoutFileAccessOverride &) = delete;
    WithoutFileAccessOverride &operator=(const WithoutFileAccessOverride &) = delete;

private:
    // A process id of 0 means the calling thread, so the object must be destroyed on the thread
    // that made it.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface splits each set into two 32-bit words, hence two elements.
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};
} // namespace

TEST_F(MainWindow, RefusedPortSaysHowToGetAccessInTheErrorBox) {
    // A real terminal that exists but that nobody may open.
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    const QString port = QString::fromLocal8Bit(name);
    ASSERT_EQ(::chmod(name, 0), 0);
    // Declared after the terminal is set up and alive to the end of the test, so it covers both
    // the probe and the window's own attempt.
    WithoutFileAccessOverride noOverride;
    // The probe must neither make the terminal the controlling one nor wait for a line signal.
    const int probe = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Saved at once, since close() may change errno.
    const int probeError = errno;
    if (probe >= 0)
        ::close(probe);
    // The test makes sense only if the open is refused for lack of rights. Otherwise it is
    // skipped, after closing both ends by hand because GTEST_SKIP returns from the test.
    if (probe >= 0 || probeError != EACCES) {
        ::close(slave);
        ::close(master);
        GTEST_SKIP() << "this process opens a mode-000 terminal (it keeps CAP_DAC_OVERRIDE)";
    }

    // The window's own box, not a stand-in: it is read and closed once it shows.
    Vantrel w;
    // This window is built directly, so the hook that would end the process must be replaced here.
    w.endProcess = [] {};
    QString boxText;
    QTimer poll;
    // The box runs its own event loop inside startConnecting(), and the timer fires within that
    // loop. Until a modal box is up, a tick does nothing.
    QObject::connect(&poll, &QTimer::timeout, [&boxText] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The box keeps words whole with joiners and non-breaking spaces; read it as words.
            boxText = QTextDocumentFragment::fromHtml(box->text())
                          .toPlainText()
                          .remove(QChar(0x2060))
                          .replace(QChar(0x00A0), QLatin1Char(' '));
            // Pressing OK ends the box's loop; without it startConnecting() would not return.
            box->button(QMessageBox::Ok)->click();
        }
    });
    // Started before connecting, because the next call blocks while the box is open.
    poll.start(10);
    startConnecting(w, port);
    poll.stop();
    ::close(slave);
    ::close(master);

    EXPECT_EQ(w.connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
    EXPECT_FALSE(w.connection->isBusy());
    const QStringList lines = boxText.split('\n');
    // Exactly two lines are expected: what failed, then the cause with the way to get access. The
    // assertion also protects the index below.
    ASSERT_EQ(lines.size(), 2) << boxText.toStdString();
    EXPECT_EQ(lines[0], "Could not open the serial port " + port + ".");
    for (const char *part : {"Permission denied", "Vantrel's package (its udev rule",
                             "sudo usermod -aG dialout $USER", "log in again"}) {
        EXPECT_TRUE(lines[1].contains(QLatin1String(part)))
            << part << ": " << boxText.toStdString();
    }
}

TEST_F(MainWindow, EmptyPortBoxShowsTheError) {
    auto w = makeMainWindow(&errors, &processEnds);
    // Blanks alone must be treated like an empty box and not be tried as a path.
    for (const char *text : {"", "   "}) {
        errors.clear();
        startConnecting(*w, text);
        EXPECT_EQ(w->connectionPanel->btnSerialToggle->text(), "Connect to NanoVNA");
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("No serial port given.")) << errors[0].toStdString();
    }
}

TEST_F(MainWindow, ExportWithoutDataWritesNothing) {
    QTemporaryDir dir;
    auto w = makeMainWindow(&errors, &processEnds);
    // Having nothing to export is no error: the returned message is empty, as after a successful
    // save, and no file is made.
    EXPECT_EQ(w->sweepFiles->exportS1PTo(dir.filePath("a.s1p")), "");
    EXPECT_FALSE(QFile::exists(dir.filePath("a.s1p")));
}

TEST_F(MainWindow, ExportWithoutDataWarnsBeforeAnyDialog) {
    auto w = makeMainWindow(&errors, &processEnds);
    QStringList warnings;
    // Replaces the warning box, which would wait for a click.
    w->warningPresenter = [&](const QString &title, const QString &text) {
        warnings << title + " | " + text;
    };
    w->sweepFiles->exportFileS1P();
    // S11 alone is enough for a one-port file, but the two-port export must ask for S21.
    w->saveData(sweepOf(3, 0.5, 0.0), {});
    w->sweepFiles->exportFileS2P();
    // The whole list is compared, so an extra or repeated warning fails the test too.
    EXPECT_EQ(warnings, QStringList({"No data to save | There is no data to save.",
                                     "No S21 data to save | There is no S21 data to save."}));
}

TEST_F(MainWindow, ExportFailureIsReported) {
    auto w = makeMainWindow(&errors, &processEnds);
    w->saveData(sweepOf(3, 0.5, 0.0), sweepOf(3, 0.1, 0.0));
    struct Case {
        const char *name;
        // A callable lets one table hold the two different export calls.
        std::function<QString()> run;
    };
    const Case cases[] = {
        {"S1P", [&] { return w->sweepFiles->exportS1PTo("/nonexistent/dir/a.s1p"); }},
        {"S2P", [&] { return w->sweepFiles->exportS2PTo("/nonexistent/dir/a.s2p"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.run().startsWith("Error during file export: "));
    }
}

TEST_F(MainWindow, ExportLogsEachStepOnce) {
    QTemporaryDir dir;
    auto w = makeMainWindow(&errors, &processEnds);
    w->saveData(sweepOf(3, 0.5, 0.0), sweepOf(3, 0.1, 0.0));
    struct Case {
        const char *name;
        QString path;
        std::function<QString()> run;
        QStringList expected;
    };
    const QString s1p = dir.filePath("a.s1p"), s2p = dir.filePath("a.s2p");
    const QString bad = "/nonexistent/dir/a.s1p";
    const Case cases[] = {
        {"S1P",
         s1p,
         [&] { return w->sweepFiles->exportS1PTo(s1p); },
         {"DEBUG - Save S1P file to " + s1p, "DEBUG - Opening " + s1p + " for writing",
          "DEBUG - Writing file", "DEBUG - File written"}},
        {"S2P",
         s2p,
         [&] { return w->sweepFiles->exportS2PTo(s2p); },
         {"DEBUG - Save S2P file to " + s2p, "DEBUG - Opening " + s2p + " for writing",
          "DEBUG - Writing file", "DEBUG - File written"}},
        {"failure",
         bad,
         [&] { return w->sweepFiles->exportS1PTo(bad); },
         {"DEBUG - Save S1P file to " + bad, "DEBUG - Opening " + bad + " for writing"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the messages of one export out of the next.
        LogCapture log;
        c.run();
        QStringList got = log.messages();
        // Errors are counted by their prefix, since the rest of the text depends on the system.
        const int errorCount = int(std::count_if(got.begin(), got.end(), [](const QString &m) {
            return m.startsWith("ERROR - Error during file export: ");
        }));
        EXPECT_EQ(errorCount, c.path == bad ? 1 : 0);
        // Keeps the DEBUG lines and drops other levels, so the comparison covers the steps and
        // their order. In the failure case the file never opens, so the list ends after "Opening".
        got.erase(std::remove_if(got.begin(), got.end(),
                                 [](const QString &m) { return !m.startsWith("DEBUG"); }),
                  got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(MainWindow, CloseWritesSettingsThenEndsTheProcess) {
    writeVantrelSetting("MarkerCount", 2);
    auto w = makeMainWindow(&errors, &processEnds);
    w->resize(1200, 900);
    // Changed after construction, so the value found later must have been written on closing.
    w->markers[1]->setColor(QColor(10, 20, 30));
    w->close();
    EXPECT_EQ(processEnds, 1);
    // The sweep worker must have been told to stop by the time close() returns.
    EXPECT_TRUE(w->state.worker->stopped);
    // A separate settings object with the same scope and names reads what was stored, not the
    // window's own copy.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
    EXPECT_EQ(s.value("MarkerCount").toInt(), 2);
    EXPECT_EQ(s.value("Marker2Color").value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(s.value("WindowWidth").toInt(), 1200);
    EXPECT_EQ(s.value("WindowHeight").toInt(), 900);
}

TEST_F(MainWindow, ChangeFontScalesMarkers) {
    auto w = makeMainWindow(&errors, &processEnds);
    QFont big = w->font();
    big.setPointSize(16);
    w->changeFont(big);
    EXPECT_GT(w->scaleFactor, 1.5);
    // The frame's width limit must grow with the text: at a factor above 1.5 it is at least 510
    // pixels instead of 340.
    EXPECT_GE(w->markers[0]->getGroupBox()->maximumWidth(), int(340 * w->scaleFactor));
}

} // namespace
