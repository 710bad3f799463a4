// SPDX-License-Identifier: GPL-3.0-or-later
// "Save every sweep": each whole pass of the main window's sweep written into a folder against
// vantrel-sim, never over another file; a failing write stops the saving, not the sweep.
#include "DatapointAsserts.h"
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/app/SweepArchive.h"
#include "core/app/SweepSaving.h"
#include "core/link/ConnectionAttempt.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/Touchstone.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Counts entries equal to the whole command. The failing-write test uses the growth of this number
// to see that the sweep is still reading.
int count(const QStringList &log, const QString &command) {
    return int(std::count(log.begin(), log.end(), command));
}

// Runs a main window whose error and warning messages land in lists instead of dialogs, which
// would block the test. The window belongs to the fixture, so a test can destroy it and build
// another to imitate a restart.
class SweepSavingTest : public testing::Test {
protected:
    // The settings are cleared before the window is built, because its constructor already reads
    // them, for instance the folder for saved sweeps.
    void SetUp() override {
        clearVantrelSettings();
        w = std::make_unique<Vantrel>();
        w->errorPresenter = [this](const QString &text) { errors << text; };
        // Title and text are joined as "title: text", so a test can check both with one
        // comparison.
        w->warningPresenter = [this](const QString &title, const QString &text) {
            warnings << title + ": " + text;
        };
        w->endProcess = [] {};
    }

    bool idle() const { return sweepIdle(*w); }

    void connectTo(const SimProcess &sim) { connectToSim(*w, sim); }

    // One segment keeps passes short and makes each pass exactly one "data 0" reading, so that
    // readings in the log can be counted as passes.
    void continuousOneSegment() {
        w->sweepSettingsWindow->continuousSweepRadioButton->setChecked(true);
        setSweepRange(*w, "10000000", "20000000");
        setSegments(*w, "1");
    }

    // The order matters: only when the worker is idle can no further pass hand over a file, and
    // only then does waiting for the writes cover them all. A failed ASSERT here leaves just this
    // helper, not the calling test.
    void stopAndSettle() {
        stopSweep(*w);
        ASSERT_TRUE(waitFor([&] { return idle(); }));
        w->sweepSaving->waitForWrites();
    }

    std::unique_ptr<Vantrel> w;
    QStringList errors, warnings;
};

TEST_F(SweepSavingTest, EveryContinuousPassIsAFileOfItsOwn) {
    // Without noise each pass yields the same values, so all files can be compared with the data
    // of the last pass.
    SimProcess sim({"--dut", "atten:6", "--noise", "0"});
    ASSERT_TRUE(sim.started());
    connectTo(sim);
    QTemporaryDir folder;
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    // The folder has to be entered before the box is checked, because switching on tests the
    // folder at once.
    s->saveFolderInput->setText(folder.path());
    s->saveEverySweep->setChecked(true);
    ASSERT_TRUE(w->sweepSaving->active()) << qPrintable(s->saveStatusLabel->text());
    // A name that is no path: it stays inside the folder.
    w->setSweepTitle("../run/1");
    continuousOneSegment();
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return w->sweepSaving->savedCount() >= 3; }));
    stopAndSettle();

    // Listed only after the writes have ended; earlier, the number of files and the saved count
    // could differ.
    const QStringList files = QDir(folder.path()).entryList(QDir::Files, QDir::Name);
    // Passes of one segment come faster than a second: same time stamps, yet no file lost.
    EXPECT_EQ(files.size(), w->sweepSaving->savedCount());
    EXPECT_GE(files.size(), 3);
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    DatapointList s11, s21;
    {
        // Copies the data in a block of its own, so the lock is not held while the files are read
        // and compared.
        std::lock_guard<std::mutex> lock(w->state.dataLock);
        s11 = w->state.data;
        s21 = w->state.data21;
    }
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        // In "../run/1" the leading dots are dropped and each slash becomes "_", which gives
        // "_run_1"; another "_" separates it from the time stamp.
        EXPECT_TRUE(name.startsWith("_run_1_")) << qPrintable(name);
        EXPECT_TRUE(name.endsWith(".s2p"));
        Touchstone t(folder.filePath(name));
        ASSERT_TRUE(t.load());
        // No noise: every pass measured the same values.
        expect_bit_exact(t.s11data(), s11);
        // Bit-exact equality also means that the numbers lose nothing on their way through the
        // text of the file.
        expect_bit_exact(t.s21data(), s21);
    }
    EXPECT_TRUE(warnings.isEmpty()) << qPrintable(warnings.join('\n'));
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    const QString status = s->saveStatusLabel->text();
    // The status reads like "3 saved, last NAME". Taking the last word works because this sweep
    // title puts no space into the file name.
    EXPECT_TRUE(status.startsWith(QStringLiteral("%1 saved, last ").arg(files.size())) &&
                files.contains(status.section(' ', -1)))
        << qPrintable(status);
}

TEST_F(SweepSavingTest, AFailingWriteIsShownOnceAndTheSweepGoesOn) {
    SimProcess sim({"--noise", "0"});
    ASSERT_TRUE(sim.started());
    connectTo(sim);
    // Held by pointer so that the test can delete the directory while saving is switched on.
    auto folder = std::make_unique<QTemporaryDir>();
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    s->saveFolderInput->setText(folder->path());
    s->saveEverySweep->setChecked(true);
    ASSERT_TRUE(w->sweepSaving->active());
    // The medium goes away after saving was switched on.
    folder.reset();

    continuousOneSegment();
    startSweep(*w);
    ASSERT_TRUE(waitFor([&] { return !warnings.isEmpty(); }));
    // Counted after the warning has come. Three more readings mean three more passes of one
    // segment, so the sweep outlives the failure.
    const int atFailure = count(sim.commandLog(), "data 0");
    ASSERT_TRUE(waitFor([&] { return count(sim.commandLog(), "data 0") >= atFailure + 3; }));
    EXPECT_FALSE(idle());
    stopAndSettle();

    // Several passes have ended since the failure, yet there is one warning: the first failure
    // turns saving off, so later passes try no write.
    ASSERT_EQ(warnings.size(), 1) << qPrintable(warnings.join('\n'));
    EXPECT_TRUE(warnings[0].startsWith("Saving sweeps stopped: Could not save the sweep"))
        << qPrintable(warnings[0]);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join('\n'));
    // The failure has to reach three places: the saving itself, the check box the user sees, and
    // the worker's flag for reporting passes.
    EXPECT_FALSE(w->sweepSaving->active());
    EXPECT_FALSE(s->saveEverySweep->isChecked());
    EXPECT_FALSE(w->state.worker->reportPasses);
}

TEST_F(SweepSavingTest, SwitchingOnNeedsAFolder) {
    SweepSettingsWindow *s = w->sweepSettingsWindow;
    // One empty folder name and one that does not exist. Each refusal unchecks the box again, and
    // the second round depends on that: setChecked(true) on a checked box would change nothing and
    // emit no signal.
    for (const QString &bad : {QString(), QStringLiteral("/nonexistent/vantrel-sweeps")}) {
        s->saveFolderInput->setText(bad);
        s->saveEverySweep->setChecked(true);
        EXPECT_FALSE(s->saveEverySweep->isChecked());
        EXPECT_FALSE(w->sweepSaving->active());
        EXPECT_TRUE(s->saveStatusLabel->text().startsWith("Not saving: "))
            << qPrintable(s->saveStatusLabel->text());
    }
    // The folder chosen last is offered again at the next start.
    QTemporaryDir folder;
    s->saveFolderInput->setText(folder.path());
    s->saveEverySweep->setChecked(true);
    ASSERT_TRUE(w->sweepSaving->active());
    // Destroys the old window first. Assigning the new one directly would build it while the old
    // one still existed, so it could read the settings too early.
    w.reset();
    w = std::make_unique<Vantrel>();
    EXPECT_EQ(w->sweepSettingsWindow->saveFolderInput->text(), folder.path());
    // The folder comes back but the switch does not: a new start begins without saving.
    EXPECT_FALSE(w->sweepSettingsWindow->saveEverySweep->isChecked());
}

TEST(SweepArchive, NamesNeverTakeAnExistingFileOrLeaveTheFolder) {
    // Pairs of sweep title and expected file stem. Titles that are empty, blank or just dots fall
    // back to "sweep", a leading dot is dropped, and slash, backslash, colon and line break each
    // become "_". Inner spaces stay.
    const struct {
        const char *name, *stem;
    } stems[] = {{"", "sweep"},
                 {"  ", "sweep"},
                 {"..", "sweep"},
                 {".hidden", "hidden"},
                 {"Dipole 40m", "Dipole 40m"},
                 {"a/b\\c:d", "a_b_c_d"},
                 {"x\ny", "x_y"}};
    for (const auto &c : stems)
        EXPECT_EQ(sweep_archive::file_stem(QString::fromUtf8(c.name)), QString::fromUtf8(c.stem))
            << c.name;

    QTemporaryDir dir;
    // A fixed time makes the names predictable; its parts are padded with zeros, so 9, 5 and 7
    // become "090507".
    const QDateTime when(QDate(2026, 12, 15), QTime(9, 5, 7));
    const QString first = sweep_archive::free_path(dir.path(), "ant", when, "s1p");
    EXPECT_EQ(QFileInfo(first).fileName(), "ant_20261215-090507.s1p");
    // free_path only proposes a name and creates nothing, so the test makes the file itself. The
    // same title and time must then lead to the suffix "-2".
    QFile(first).open(QIODevice::WriteOnly);
    const QString second = sweep_archive::free_path(dir.path(), "ant", when, "s1p");
    EXPECT_EQ(QFileInfo(second).fileName(), "ant_20261215-090507-2.s1p");
    // A dangling link is a taken name too: writing there would create its target.
    QFile::link(dir.filePath("elsewhere"), second);
    EXPECT_EQ(QFileInfo(sweep_archive::free_path(dir.path(), "ant", when, "s1p")).fileName(),
              "ant_20261215-090507-3.s1p");

    // One port only when S21 does not cover S11.
    const DatapointList s11 = {{1000000, 0.5, -0.25}, {2000000, 0.25, 0.125}};
    QString error;
    // The empty S21 list selects the one-port ending and the empty title the stem "sweep". The
    // "ant" files do not clash with that stem, so no number is added.
    const QString path = sweep_archive::save(dir.path(), "", when, s11, {}, &error);
    EXPECT_TRUE(path.endsWith("sweep_20261215-090507.s1p")) << qPrintable(path + error);
    Touchstone t(path);
    ASSERT_TRUE(t.load());
    expect_bit_exact(t.s11data(), s11);
}

} // namespace
