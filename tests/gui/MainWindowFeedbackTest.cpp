// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window tells a new user without an analyser: failed loads, marker fields that
// do not point into the sweep, the first-start note, and texts that keep whole at every font.
#include "GuiTestApp.h"
#include "MainWindowDriver.h"
#include "QtPrinters.h"
#include "Sanitizers.h"

#include "core/touchstone/TouchstoneWriter.h"
#include "gui/app/ChartAreaHint.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/DemoMode.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

namespace {

class MainWindowFeedback : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    // Selecting everything first makes the key event replace the old text. The event has no key
    // code but carries the whole string, so the field sees one user edit, which setText would not
    // produce.
    static void type(QLineEdit *field, const QString &text) {
        field->selectAll();
        QKeyEvent paste(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(field, &paste);
    }

    // Points are 100 kHz apart from first on, so n points end at first + (n - 1) * 100 kHz.
    static DatapointList sweepOf(int n, int64_t first, double re) {
        DatapointList list;
        for (int i = 0; i < n; ++i)
            list.emplace_back(first + 100000 * i, re, 0.0);
        return list;
    }

    static QString writeFile(const QTemporaryDir &dir, const QString &name,
                             const QByteArray &text) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    }

    QStringList errors;
};

// Runs `load` with the address space held to what the process uses now and `spareBytes` more
// (`ulimit -v` for one call), as on a machine out of memory.
template <typename F> void withSpareAddressSpace(long long spareBytes, F load) {
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    long long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    ASSERT_GT(pages, 0);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + spareBytes);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    load();
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &old), 0);
}

TEST_F(MainWindowFeedback, FailedLoadsReplaceNothingAndSayWhy) {
    QTemporaryDir dir;
    // Half a million two-port points: their four lists need 48 MB.
    QByteArray big = "# Hz S RI R 50\n";
    for (int i = 1; i <= 500000; ++i)
        big += QByteArray::number(i) + " 0.5 0.25 0.125 0.5 0.125 0.5 0.5 0.25\n";
    struct Case {
        QString path;
        QString reason;                   // part of the reader's message
        long long spareAddressSpace = -1; // bytes; -1: no limit
    };
    const Case cases[] = {
        {writeFile(dir, "notes.s1p", "These are my notes, not a measurement.\n"),
         "Failed to parse"},
        {QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/tee.s3p"), "Failed to parse"},
        {dir.filePath("missing.s2p"), "Failed to open"},
        {writeFile(dir, "empty.s1p", "# MHz S RI R 50\n"), "no data points"},
        {writeFile(dir, "big.s2p", big), "Not enough memory to hold its data", 16 << 20},
    };
    auto w = makeMainWindow(&errors);
    const DatapointList s11 = sweepOf(101, 1000000, 0.25), s21 = sweepOf(101, 1000000, 0.5);
    const DatapointList r11 = sweepOf(11, 2000000, 0.1), r21 = sweepOf(11, 2000000, 0.2);
    w->saveData(s11, s21, "live sweep");
    w->dataUpdated();
    w->setReference(r11, r21, "ref");
    const QString title = w->windowTitle();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // AddressSanitizer reserves terabytes of address space up front.
        if (c.spareAddressSpace >= 0 && kUnderAddressSanitizer)
            continue;
        for (bool reference : {false, true}) {
            errors.clear();
            const auto load = [&] {
                if (reference)
                    w->sweepFiles->loadReferenceFrom(c.path);
                else
                    w->sweepFiles->loadSweepFrom(c.path);
            };
            if (c.spareAddressSpace >= 0)
                withSpareAddressSpace(c.spareAddressSpace, load);
            else
                load();
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith("Could not load " + c.path + "\n"))
                << errors[0].toStdString();
            EXPECT_TRUE(errors[0].contains(c.reason)) << errors[0].toStdString();
            {
                std::lock_guard<std::mutex> lock(w->state.dataLock);
                EXPECT_EQ(w->state.data, s11);
                EXPECT_EQ(w->state.data21, s21);
            }
            EXPECT_EQ(w->referenceS11data, r11);
            EXPECT_EQ(w->referenceS21data, r21);
            EXPECT_EQ(w->windowTitle(), title);
            EXPECT_TRUE(w->btnResetReference->isEnabled());
        }
    }

    // A good file still loads.
    const QString good = dir.filePath("good.s2p");
    ASSERT_TRUE(write_s2p(good, r11, r21));
    errors.clear();
    w->sweepFiles->loadSweepFrom(good);
    EXPECT_TRUE(errors.isEmpty());
    std::lock_guard<std::mutex> lock(w->state.dataLock);
    EXPECT_EQ(w->state.data.size(), 11u);
}

TEST_F(MainWindowFeedback, MarkerFieldExplainsWhatIsWrongWithoutABox) {
    auto w = makeMainWindow(&errors);
    w->saveData(sweepOf(101, 1000000, 0.25), {}, "s");
    w->dataUpdated();
    Marker *m = w->markers[0];
    const QColor normalBase = m->frequencyInput->palette().color(QPalette::Base);

    struct Case {
        QString text;
        QString hint; // empty: no hint
    };
    const Case cases[] = {
        {"abc", "\"abc\" is not a frequency."},
        {"500MHz", "500MHz lies outside the sweep (1.00000MHz to 11.0000MHz)."},
        {"9e18", "9e18 lies outside the sweep (1.00000MHz to 11.0000MHz)."},
        {"5MHz", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        w->statusBar->clearMessage();
        type(m->frequencyInput, c.text);
        EXPECT_EQ(m->frequencyInput->toolTip(), c.hint);
        const QColor base = m->frequencyInput->palette().color(QPalette::Base);
        if (c.hint.isEmpty()) {
            EXPECT_EQ(base, normalBase);
            EXPECT_EQ(w->statusBar->currentMessage(), "");
        } else {
            EXPECT_NE(base, normalBase);
            EXPECT_EQ(w->statusBar->currentMessage(), "Marker 1: " + c.hint);
        }
    }
    EXPECT_TRUE(errors.isEmpty());

    // A new sweep that leaves the marker outside tints it too, without a status text.
    type(m->frequencyInput, "5MHz");
    w->saveData(sweepOf(11, 20000000, 0.25), {}, "s");
    w->dataUpdated();
    EXPECT_TRUE(m->frequencyInput->toolTip().contains("lies outside the sweep"));
}

TEST_F(MainWindowFeedback, StatusLineFollowsTheState) {
    auto w = makeMainWindow(&errors);
    w->saveData(sweepOf(101, 1000000, 0.25), sweepOf(101, 1000000, 0.5), "s");
    w->dataUpdated();
    Marker *m = w->markers[0];
    // A half-typed value complains; the finished one takes the complaint away.
    type(m->frequencyInput, "5.5 MH");
    EXPECT_TRUE(w->statusBar->currentMessage().contains("is not a frequency"));
    type(m->frequencyInput, "5.5MHz");
    EXPECT_EQ(w->statusBar->currentMessage(), "");
    type(m->frequencyInput, "250");
    EXPECT_TRUE(w->statusBar->currentMessage().contains("lies outside the sweep"));
    type(m->frequencyInput, "2500000");
    EXPECT_EQ(w->statusBar->currentMessage(), "");

    // Saved files are confirmed with their path.
    QTemporaryDir dir;
    for (const QString &name : {QStringLiteral("a.s1p"), QStringLiteral("b.s2p")}) {
        const QString path = dir.filePath(name);
        const QString error = name.endsWith("s1p") ? w->sweepFiles->exportS1PTo(path)
                                                   : w->sweepFiles->exportS2PTo(path);
        EXPECT_EQ(error, "");
        EXPECT_EQ(w->statusBar->currentMessage(), "Saved " + path);
    }

    // A damaged file names its line, as vantrel-cli does.
    errors.clear();
    w->sweepFiles->loadSweepFrom(
        writeFile(dir, "broken.s1p", "# MHz S RI R 50\n1 0.1 0.2\n2 0.1 zero\n3 0.1 0.2\n"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("line 3: ")) << errors[0].toStdString();

    // Rescan without an analyser says so.
    w->statusBar->clearMessage();
    auto *rescan = w->findChild<QPushButton *>("rescanButton");
    ASSERT_NE(rescan, nullptr);
    rescan->click();
    if (w->connectionPanel->serialPortInput->count() == 0) {
        EXPECT_TRUE(w->statusBar->currentMessage().startsWith("No analyser found"));
    }
}

TEST_F(MainWindowFeedback, FirstStartNoteUntilDataArrives) {
    auto w = makeMainWindow(&errors);
    w->show();
    ASSERT_NE(w->chartBoard->chartHint, nullptr);
    EXPECT_TRUE(w->chartBoard->chartHint->isVisible());
    const QString text = ChartAreaHint::text();
    EXPECT_TRUE(text.contains("Rescan"));
    EXPECT_TRUE(text.contains("Serial port"));
    EXPECT_TRUE(text.contains("--demo"));
    // Nothing yet: a reference alone is not data.
    w->dataUpdated();
    EXPECT_TRUE(w->chartBoard->chartHint->isVisible());
    w->saveData(sweepOf(11, 1000000, 0.25), {}, "s");
    w->dataUpdated();
    EXPECT_FALSE(w->chartBoard->chartHint->isVisible());
    w->hide();
    w->show();
    EXPECT_FALSE(w->chartBoard->chartHint->isVisible());
}

// In the demo the note says what is coming, not how to start the demo.
TEST_F(MainWindowFeedback, TheDemosNoteSaysTheDemoIsComing) {
    auto w = makeMainWindow(&errors);
    w->show();
    DemoMode demo(w.get());
    demo.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"));
    EXPECT_TRUE(w->chartBoard->chartHint->isVisible());
    const QString shown = w->chartBoard->chartHint->shownText();
    EXPECT_EQ(shown, ChartAreaHint::demoText());
    EXPECT_FALSE(shown.contains("--demo")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("simulated analyser")) << shown.toStdString();
    demo.stop();
    w->hide();
}

// The field being typed in keeps its cursor where Qt puts it (after an Up step: at the end),
// so the next digit lands after the text.
TEST_F(MainWindowFeedback, MarkerFieldKeepsTheCursorAfterUp) {
    auto w = makeMainWindow(&errors);
    w->show();
    QApplication::setActiveWindow(w.get());
    w->saveData(sweepOf(101, 1000000, 0.25), {}, "s");
    w->dataUpdated();
    Marker *m = w->markers[0];
    m->frequencyInput->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m->frequencyInput->hasFocus());
    type(m->frequencyInput, "5MHz");
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(m->frequencyInput, &up);
    EXPECT_EQ(m->frequency, 5100000);
    EXPECT_EQ(m->frequencyInput->cursorPosition(), m->frequencyInput->text().size());
    // A field nobody types in shows its leading digits.
    w->sweepPanel->sweepSpanInput->setText("123456789");
    EXPECT_EQ(w->sweepPanel->sweepSpanInput->cursorPosition(), 0);
}

// At every font from 7 to 12 points: the step label shows its whole text for every step size,
// the controls below it do not move as it changes, and the port box shows a whole path.
TEST_F(MainWindowFeedback, TextsStayWholeAndStillAtEveryFont) {
    const QFont original = QApplication::font();
    const QStringList spans = {"1kHz",     "19.81kHz",  "131.1kHz", "999.9kHz", "9.999MHz",
                               "99.99MHz", "899.95MHz", "2.7GHz",   "888.8GHz"};
    for (int points = 7; points <= 12; ++points) {
        SCOPED_TRACE(points);
        QFont font = original;
        font.setPointSize(points);
        QApplication::setFont(font);
        auto w = makeMainWindow(&errors);
        w->show();
        QCoreApplication::processEvents();
        int sweepButtonY = -1;
        for (const char *segments : {"1", "7", "100"}) {
            setSegments(*w, segments);
            for (const QString &span : spans) {
                type(w->sweepPanel->sweepSpanInput, span);
                w->sweepPanel->updateStepSize();
                QCoreApplication::processEvents();
                const QString text = w->sweepPanel->sweepStepLabel->text();
                ASSERT_TRUE(text.endsWith("/step"));
                const int needed =
                    QFontMetrics(w->sweepPanel->sweepStepLabel->font()).horizontalAdvance(text);
                EXPECT_GE(w->sweepPanel->sweepStepLabel->contentsRect().width(), needed)
                    << text.toStdString();
                const int y = w->sweepPanel->btnSweep->mapTo(w.get(), QPoint(0, 0)).y();
                if (sweepButtonY < 0)
                    sweepButtonY = y;
                EXPECT_EQ(y, sweepButtonY) << "layout moved at " << text.toStdString();
            }
        }
        for (const QString port : {"/dev/pts/12", "/dev/ttyACM0"}) {
            w->connectionPanel->serialPortInput->setEditText(port);
            QCoreApplication::processEvents();
            QLineEdit *edit = w->connectionPanel->serialPortInput->lineEdit();
            EXPECT_GE(edit->width(), QFontMetrics(edit->font()).horizontalAdvance(port) + 4)
                << port.toStdString();
        }
    }
    QApplication::setFont(original);
}

} // namespace
