// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window in a real application: layout, captures, Apply with ideal and
// modelled standards, the fit warning, reset, offset delay, files and saved standard sets.
// Sweep data are what an imperfect analyser (SyntheticAnalyser) reads.
#include "CalibrationHarness.h"
#include "LogCapture.h"
#include "QtPrinters.h"
#include "SyntheticAnalyser.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/StandardUnits.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/Touchstone.h"
#include "gui/charts/LogMagChart.h"
#include "gui/charts/SmithChart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using Complex = std::complex<double>;

// Thirty points one step apart, 1 MHz to 30 MHz. Expected texts below depend on these numbers: "30
// points" in the labels, "1.00000 MHz to 30.0000 MHz" as the calibrated range, and 1000000 Hz as
// the first frequency an error message names.
const std::vector<int64_t> kGrid = frequency_grid(1000000, 1000000, 30);

// Takes the true reflection coefficient, the same at each frequency, and returns what the
// imperfect analyser would read for it. The result is raw data that still carries the analyser's
// errors, so a test can calibrate it and expect gamma back. An ideal short is -1, an ideal open 1
// and an ideal load 0.
DatapointList reads11(const std::vector<int64_t> &freqs, Complex gamma) {
    const SyntheticAnalyser analyser;
    DatapointList out;
    for (int64_t f : freqs) {
        const Complex m = analyser.measure11(double(f), gamma);
        out.emplace_back(f, m.real(), m.imag());
    }
    return out;
}

// S21 of a device with input reflection s11 and a matched output.
DatapointList reads21(const std::vector<int64_t> &freqs, Complex s21, Complex s11 = 0.0) {
    const SyntheticAnalyser analyser;
    DatapointList out;
    for (int64_t f : freqs) {
        const Complex m = analyser.measure21(double(f), s21, s11);
        out.emplace_back(f, m.real(), m.imag());
    }
    return out;
}

// What the analyser reads for a flush through: port 2's match seen through it as S11, and
// S21 with leakage.
std::pair<DatapointList, DatapointList> throughReads(const std::vector<int64_t> &freqs) {
    const SyntheticAnalyser analyser;
    std::pair<DatapointList, DatapointList> out;
    for (int64_t f : freqs) {
        // The parameters go in as S11, S21, S12, S22: a flush through reflects nothing at either
        // end and passes everything both ways. The pair that comes back holds the S11 reading
        // first and the S21 reading second, the order that delivered() takes them in.
        const auto m = analyser.measureTwoPort(double(f), 0.0, 1.0, 1.0, 0.0);
        out.first.emplace_back(f, m.first.real(), m.first.imag());
        out.second.emplace_back(f, m.second.real(), m.second.imag());
    }
    return out;
}

// Shared steps for the calibration tests. Each test builds its own harness after SetUp has cleared
// the stored settings, so a confirmation, file path or standard set saved by one test does not
// reach the next. A test that needs stored settings writes them before it builds the harness. The
// usual path is to deliver a raw sweep, capture it as a standard, deliver the sweep to be
// corrected, then apply and read the window's data.
class CalibrationWindowTest : public testing::Test {
protected:
    void SetUp() override { clearVantrelSettings(); }

    // As if a sweep had delivered these raw lists (no calibration, no delay).
    void delivered(CalibrationHarness &h, const DatapointList &s11, const DatapointList &s21) {
        // Stands in for the sweep thread. The raw lists are replaced under the data lock because
        // they are shared state, and they matter later: applying a calibration or changing the
        // offset delay corrects these lists anew instead of the values shown. The inner scope
        // gives the lock up before the window is called, since a std::mutex cannot be taken twice
        // by one thread.
        SweepWorker &worker = *h.window->state.worker;
        {
            std::lock_guard<std::mutex> lock(h.window->state.dataLock);
            worker.holdRawLists();
            worker.rawData11 = s11;
            worker.rawData21 = s21;
        }
        h.window->saveData(s11, s21);
        h.window->dataUpdated();
    }

    // Captures the three reflection standards (and the two transmission ones) read on `grid`.
    void captureStandards(CalibrationHarness &h, const std::vector<int64_t> &grid, bool twoPort) {
        // A capture takes whatever sweep was delivered last, so each delivery must come right
        // before its save call. Isolation is the exception that shares a delivery: the load sweep
        // is read with S21 of 0, so its S21 list holds just the leakage. Afterwards the last
        // standard is still the current sweep, which is why tests deliver their own device before
        // they look at corrected values.
        delivered(h, reads11(grid, -1.0), {});
        h.cal->saveShort();
        delivered(h, reads11(grid, 1.0), {});
        h.cal->saveOpen();
        delivered(h, reads11(grid, 0.0), reads21(grid, 0.0));
        h.cal->saveLoad();
        if (!twoPort)
            return;
        h.cal->saveIsolation();
        const auto through = throughReads(grid);
        delivered(h, through.first, through.second);
        h.cal->saveThrough();
    }

    // Finds the label through the form layout of the field's direct parent. A field that sits in
    // another kind of layout, or has no label there, gives an empty string, so the comparison in
    // the test fails with a readable message instead of a null pointer being followed.
    static QString labelOf(QWidget *field) {
        auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
        auto *label = form ? qobject_cast<QLabel *>(form->labelForField(field)) : nullptr;
        return label ? label->text() : QString();
    }

    // Gives the calibration as it stands at the moment of the call. Call it again after each
    // action under test, because a snapshot taken earlier is not the way to see what the action
    // changed.
    static std::shared_ptr<const Calibration> current(CalibrationHarness &h) {
        return h.window->state.calibration.snapshot();
    }
};

// Pins the texts, ranges and defaults of a window that no sweep or stored setting has touched,
// then the enabling of the standards' groups and the way the window is shown and hidden. Nothing
// here may compute a calibration or open a message box, which the last expectations check.
TEST_F(CalibrationWindowTest, InitialWindow) {
    CalibrationHarness h;
    CalibrationWindow &w = *h.cal;
    EXPECT_EQ(w.windowTitle(), "Calibration");
    // The window has not been shown yet, so its layout is made to run now. Without this the
    // minimum size compared below might not have been worked out.
    w.layout()->activate();
    EXPECT_GE(w.minimumWidth(), 450);
    EXPECT_EQ(w.layout()->minimumSize(), w.minimumSize()); // texts are never squeezed
    EXPECT_TRUE(w.isWindow());
    EXPECT_EQ(w.calibration_status_label->text(), "Device calibration");
    EXPECT_EQ(w.calibration_source_label->text(), "NanoVNA");
    const struct {
        QPushButton *button;
        QLabel *label;
        const char *text;
    } rows[] = {{w.btn_cal_short, w.cal_short_label, "Short"},
                {w.btn_cal_open, w.cal_open_label, "Open"},
                {w.btn_cal_load, w.cal_load_label, "Load"},
                {w.btn_cal_isolation, w.cal_isolation_label, "Isolation"},
                {w.btn_cal_through, w.cal_through_label, "Through"}};
    for (const auto &row : rows) {
        EXPECT_EQ(row.button->text(), row.text);
        EXPECT_EQ(row.label->text(), "Uncalibrated");
    }
    QDoubleSpinBox *delay = w.input_offset_delay;
    EXPECT_EQ(delay->suffix(), " ps");
    EXPECT_EQ(delay->minimum(), -10000000.0);
    EXPECT_EQ(delay->maximum(), 10000000.0);
    EXPECT_EQ(delay->decimals(), 2);
    EXPECT_EQ(delay->singleStep(), 1.0);
    EXPECT_EQ(delay->value(), 0.0);
    EXPECT_TRUE(delay->alignment() & Qt::AlignRight);
    EXPECT_EQ(labelOf(delay), "Offset delay");
    EXPECT_EQ(w.btn_automatic->text(), "Calibration assistant");
    EXPECT_EQ(w.btn_apply->text(), "Apply");
    EXPECT_EQ(w.btn_reset->text(), "Reset");
    EXPECT_TRUE(w.notes_textedit->toPlainText().isEmpty());
    EXPECT_EQ(w.btn_save_file->text(), "Save calibration");
    EXPECT_EQ(w.btn_load_file->text(), "Load calibration");

    // Standards: every field with its label and initial text, in its group.
    const struct {
        // The key names the field for standardField() and is also the name its value is stored
        // under in a saved standard set. The text is in the unit of the label, not in SI units:
        // "50" for C0 means 50e-15 F. Renaming a key would therefore also cut off sets that are
        // already stored.
        const char *key;
        QGroupBox *group;
        const char *label;
        const char *text;
    } fields[] = {
        {"ShortL0", w.cal_short_box, "L0 (H(e-12))", "0"},
        {"ShortL1", w.cal_short_box, "L1 (H(e-24))", "0"},
        {"ShortL2", w.cal_short_box, "L2 (H(e-33))", "0"},
        {"ShortL3", w.cal_short_box, "L3 (H(e-42))", "0"},
        {"ShortDelay", w.cal_short_box, "Offset Delay (ps)", "0"},
        {"OpenC0", w.cal_open_box, "C0 (F(e-15))", "50"},
        {"OpenC1", w.cal_open_box, "C1 (F(e-27))", "0"},
        {"OpenC2", w.cal_open_box, "C2 (F(e-36))", "0"},
        {"OpenC3", w.cal_open_box, "C3 (F(e-45))", "0"},
        {"OpenDelay", w.cal_open_box, "Offset Delay (ps)", "0"},
        {"LoadR", w.cal_load_box, "Resistance (\u2126)", "50"},
        {"LoadL", w.cal_load_box, "Inductance (H(e-12))", "0"},
        {"LoadDelay", w.cal_load_box, "Offset Delay (ps)", "0"},
        {"ThroughDelay", w.cal_through_box, "Offset Delay (ps)", "0"},
    };
    for (const auto &f : fields) {
        SCOPED_TRACE(f.key);
        QLineEdit *field = w.standardField(f.key);
        // A wrong key ends the test here, before the pointer is used on the following lines.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), f.text);
        EXPECT_EQ(labelOf(field), QString::fromUtf8(f.label));
        EXPECT_TRUE(f.group->isAncestorOf(field));
    }
    EXPECT_EQ(w.cal_short_box->title(), "Short");
    EXPECT_EQ(w.cal_open_box->title(), "Open");
    EXPECT_EQ(w.cal_load_box->title(), "Load");
    EXPECT_EQ(w.cal_through_box->title(), "Through");
    EXPECT_EQ(w.cal_standard_save_box->title(), "Saved settings");
    EXPECT_EQ(w.btn_load_standard->text(), "Load");
    EXPECT_EQ(w.btn_save_standard->text(), "Save");
    EXPECT_EQ(w.btn_delete_standard->text(), "Delete");
    // With no stored sets the selector still has its "New" entry. Its data of -1 cannot be an
    // index into the stored array, which is how the window tells it from a real set even if a set
    // is also called "New".
    ASSERT_EQ(w.cal_standard_save_selector->count(), 1);
    EXPECT_EQ(w.cal_standard_save_selector->currentText(), "New");
    EXPECT_EQ(w.cal_standard_save_selector->currentData().toInt(), -1);

    // The standards' groups are enabled exactly while "Use ideal values" is unchecked.
    const QList<QGroupBox *> groups = {w.cal_short_box, w.cal_open_box, w.cal_load_box,
                                       w.cal_through_box, w.cal_standard_save_box};
    EXPECT_TRUE(w.use_ideal_values->isChecked());
    for (QGroupBox *g : groups)
        EXPECT_FALSE(g->isEnabled());
    w.use_ideal_values->setChecked(false);
    for (QGroupBox *g : groups)
        EXPECT_TRUE(g->isEnabled());
    w.use_ideal_values->setChecked(true);
    for (QGroupBox *g : groups)
        EXPECT_FALSE(g->isEnabled());
    EXPECT_FALSE(current(h)->isCalculated); // toggling computes nothing

    // Shown from the main window's button; Escape hides it.
    h.window->displayCalibrationWindow();
    EXPECT_TRUE(w.isVisible());
    // The shortcut is looked up by its key and its signal is emitted directly. A simulated key
    // press would depend on the window having the keyboard focus, which a test run cannot count
    // on.
    QShortcut *escape = nullptr;
    for (QShortcut *s : w.findChildren<QShortcut *>())
        if (s->key() == QKeySequence(Qt::Key_Escape))
            escape = s;
    ASSERT_NE(escape, nullptr);
    Q_EMIT escape->activated();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(h.boxes.isEmpty());
}

// At 7, 8 and 12 pt every button's text keeps a margin to its edges, the
// five capture buttons are equally wide, the standards' fields share one width and one offset
// in their groups, and up to 8 pt the window fits a laptop screen (1366 x 768 less a panel).
TEST_F(CalibrationWindowTest, ButtonsKeepAMarginAndTheStandardsLineUpAtEveryFont) {
    // Building a harness with a FontSize setting changes the font of the whole application, which
    // outlives the harness. The font is kept here and put back at the end so that later tests lay
    // out their windows as before.
    const QFont font = QApplication::font();
    const QString dir = qEnvironmentVariable("VANTREL_SCREENSHOT_DIR");
    for (const int points : {7, 8, 12}) {
        SCOPED_TRACE(points);
        clearVantrelSettings();
        // The size has to be stored after the clearing and before the harness is built, because
        // the window takes it over while it is being constructed.
        writeVantrelSetting("FontSize", QString::number(points));
        CalibrationHarness h;
        CalibrationWindow &w = *h.cal;
        w.use_ideal_values->setChecked(false); // the standards as a person fills them in
        w.show();
        // Showing a window posts layout and resize events that take several rounds to settle. Ten
        // rounds of at most 10 ms each let the widths reach their final values before they are
        // measured.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

        for (QPushButton *b : w.findChildren<QPushButton *>()) {
            SCOPED_TRACE(b->text().toStdString());
            const QFontMetrics fm(b->font());
            EXPECT_EQ(b->font().pointSize(), points);
            // About a character's room on either side of the text.
            const int needed = fm.horizontalAdvance(b->text()) + 2 * fm.averageCharWidth();
            // The size hint shows that the button itself asks for enough room, and the width shows
            // that the layout really gave it. Checking one alone would miss a good hint that the
            // layout squeezes, or a narrow hint that happens to be stretched at this window size.
            EXPECT_GE(b->sizeHint().width(), needed);
            EXPECT_GE(b->width(), needed);
        }
        if (points <= 8) {
            // The height limit is 768 - 70 = 698 pixels for the window with its frame. At 12 pt
            // the limits are not checked, as the window is allowed to outgrow such a screen there.
            EXPECT_LE(w.frameGeometry().width(), 1366);
            EXPECT_LE(w.frameGeometry().height(), 768 - 70);
        }
        for (QPushButton *b :
             {w.btn_cal_short, w.btn_cal_open, w.btn_cal_load, w.btn_cal_isolation}) {
            EXPECT_EQ(b->width(), w.btn_cal_through->width()) << b->text().toStdString();
        }

        QList<QLineEdit *> fields;
        for (QGroupBox *group :
             {w.cal_short_box, w.cal_open_box, w.cal_load_box, w.cal_through_box})
            fields << group->findChildren<QLineEdit *>();
        // Five fields for the short, five for the open, three for the load and one for the
        // through. The assertion also guards the uses of fields[0] that follow.
        ASSERT_EQ(fields.size(), 14);
        const QWidget *firstGroup = fields[0]->parentWidget();
        // Positions are taken relative to each field's own group, so groups in different places
        // can be compared. The first field sets the offset, and every other one must match it
        // exactly.
        const int left = fields[0]->mapTo(firstGroup, QPoint(0, 0)).x();
        for (QLineEdit *field : fields) {
            SCOPED_TRACE(field->objectName().toStdString());
            EXPECT_EQ(field->width(), fields[0]->width());
            EXPECT_EQ(field->mapTo(field->parentWidget(), QPoint(0, 0)).x(), left);
            // Labels are whole beside their fields.
            auto *form = qobject_cast<QFormLayout *>(field->parentWidget()->layout());
            // The label is needed as a widget here, for its width, so labelOf() does not help.
            // Both pointers are asserted because the lines after them use them at once.
            ASSERT_NE(form, nullptr);
            QWidget *label = form->labelForField(field);
            ASSERT_NE(label, nullptr);
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(
                                          qobject_cast<QLabel *>(label)->text()));
        }
        // Pictures are taken only when the environment variable names a folder. Otherwise the loop
        // ends on its first pass, before the palette is touched. With a folder set, the
        // application palette is left changed by the loop, so the default one is put back after
        // it.
        for (bool dark : {false, true}) {
            if (dir.isEmpty())
                break;
            QApplication::setPalette(dark ? QPalette(QColor(53, 53, 53)) : QPalette());
            screenshot(&w, QStringLiteral("calibration-standards-%1pt-%2")
                               .arg(points)
                               .arg(dark ? "dark" : "light"));
        }
        QApplication::setPalette(QPalette());
        w.hide();
    }
    QApplication::setFont(font);
}

TEST_F(CalibrationWindowTest, ManualCaptureAsksOnceAlsoAfterARestart) {
    {
        CalibrationHarness h;
        delivered(h, reads11(kGrid, -1.0), {});
        // The handler holds this variable by reference, so one handler serves both clicks: it
        // answers Cancel for the first and Yes once the variable has been changed.
        int answer = QMessageBox::Cancel;
        h.answers["Are you sure?"] = [&] { return answer; };
        h.cal->btn_cal_short->click();
        ASSERT_EQ(h.boxes.size(), 1);
        // This reference is used only until the next click. That click adds another box to the
        // list, which may move its elements.
        const ShownBox &box = h.boxes[0];
        EXPECT_EQ(box.text,
                  "Use of the manual calibration buttons is non-intuitive, and primarily suited "
                  "for users with very specialized needs. The buttons do not sweep for you, nor "
                  "do they interact with the NanoVNA calibration.\n\n"
                  "If you are trying to do a calibration of the NanoVNA, do so on the device "
                  "itself instead. If you are trying to do a calibration with Vantrel, use the "
                  "Calibration Assistant if possible.\n\n"
                  "If you are certain you know what you are doing, click Yes.");
        EXPECT_EQ(box.buttons, int(QMessageBox::Yes | QMessageBox::Cancel));
        EXPECT_EQ(box.defaultButton, int(QMessageBox::Cancel));
        EXPECT_EQ(box.icon, QMessageBox::Question);
        // Refused: nothing captured, nothing stored.
        EXPECT_EQ(h.cal->cal_short_label->text(), "Uncalibrated");
        EXPECT_TRUE(current(h)->s11short.empty());
        EXPECT_FALSE(h.window->settings.contains("ExpertCalibrationUser"));

        answer = QMessageBox::Yes;
        // The second click asks again because a refusal is not remembered. After Yes the answer is
        // stored, and the box count stays at 2 when the through button is clicked.
        h.cal->btn_cal_short->click();
        EXPECT_EQ(h.boxes.size(), 2);
        EXPECT_EQ(h.cal->cal_short_label->text(), "Data set (30 points)");
        EXPECT_EQ(current(h)->s11short.size(), 30u);
        h.cal->btn_cal_through->click(); // S21 is empty: a capture of 0 points
        EXPECT_EQ(h.boxes.size(), 2);
        EXPECT_EQ(h.cal->cal_through_label->text(), "Data set (0 points)");
    }
    // The first harness has been destroyed at the end of its scope and the settings are not
    // cleared in between, so this one starts as the application would on its next run. No sweep
    // has been delivered to it, hence a capture of 0 points without a question.
    CalibrationHarness restarted;
    restarted.cal->btn_cal_open->click();
    EXPECT_TRUE(restarted.boxes.isEmpty());
    EXPECT_EQ(restarted.cal->cal_open_label->text(), "Data set (0 points)");
}

// Runs the whole way from raw readings to corrected values. The standards and the device are read
// through the same analyser errors, so a right calibration must give back the device's true values
// at each point, within rounding.
TEST_F(CalibrationWindowTest, ApplyCorrectsTheSweepShown) {
    CalibrationHarness h;
    captureStandards(h, kGrid, true);
    for (QLabel *l : {h.cal->cal_short_label, h.cal->cal_open_label, h.cal->cal_load_label,
                      h.cal->cal_isolation_label, h.cal->cal_through_label})
        EXPECT_EQ(l->text(), "Data set (30 points)");
    // The current sweep: a 25 ohm load and a 10 dB attenuator.
    const Complex gamma(-1.0 / 3.0, 0.0);
    // A loss of 10 dB is an amplitude ratio of 10^(-0.5), about 0.316. The reflection follows from
    // (25 - 50) / (25 + 50) = -1/3, and the same gamma is handed to reads21() because the
    // analyser's S21 reading depends on what the device's input reflects.
    const double s21 = std::pow(10.0, -10.0 / 20.0);
    delivered(h, reads11(kGrid, gamma), reads21(kGrid, s21, gamma));
    h.window->setSweepTitle(QString());
    // Kept to compare after Apply. Correcting the sweep again changes its values but not where it
    // came from, so the source text must stay the same.
    const QString source = h.window->state.sweepSource();

    h.cal->btn_apply->click();
    EXPECT_TRUE(h.boxes.isEmpty()) << h.titles().join(", ").toStdString();
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Application calibration (30 points)");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "Manual");
    ASSERT_TRUE(current(h)->isCalculated);
    const DatapointList s11 = h.data();
    const DatapointList t21 = h.data21();
    ASSERT_EQ(s11.size(), 30u);
    ASSERT_EQ(t21.size(), 30u);
    // The attenuator and the load have no imaginary part, so anything left there would be an
    // analyser error that was not removed. The real part of -1/3 also gives the SWR expected
    // further down: (1 + 1/3) / (1 - 1/3) = 2.0.
    for (size_t i = 0; i < s11.size(); ++i) {
        EXPECT_NEAR(s11[i].re, gamma.real(), 1e-9);
        EXPECT_NEAR(s11[i].im, 0.0, 1e-9);
        EXPECT_NEAR(t21[i].re, s21, 1e-9);
        EXPECT_NEAR(t21[i].im, 0.0, 1e-9);
    }
    EXPECT_EQ(h.window->state.sweepSource(), source);
    // Delivered as a sweep is: the summary shows the corrected sweep.
    EXPECT_TRUE(readoutText(*h.window, Readout::MinSwr).startsWith("2.0 @"))
        << readoutText(*h.window, Readout::MinSwr).toStdString();
    EXPECT_TRUE(h.errors.isEmpty());
    screenshot(h.cal, "window-after-apply");
}

TEST_F(CalibrationWindowTest, ModelledStandardsAndInvalidFields) {
    // Each case spoils or empties one field. Units after the number, letters and a decimal comma
    // are all rejected. An empty field is not an error in itself: it is accepted for LoadL, yet
    // for OpenC0 it has the same outcome as "0", because an open without C0 falls back to ideal.
    const struct Case {
        const char *name;
        const char *key;
        const char *text;
        const char *warned; // the standard that falls back to ideal
    } cases[] = {
        {"C0 zero", "OpenC0", "0", "open"},
        {"C0 empty", "OpenC0", "", "open"},
        {"short text", "ShortL1", "abc", "short"},
        {"load text", "LoadR", "50 ohm", "load"},
        {"through text", "ThroughDelay", "1,5", "through"},
        {"all valid", "LoadL", "", nullptr},
    };
    // Cases are kept apart by clearing the settings and building a new harness for each, so that
    // neither field texts nor captured standards carry over.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clearVantrelSettings();
        CalibrationHarness h;
        captureStandards(h, kGrid, true);
        h.cal->use_ideal_values->setChecked(false);
        h.cal->standardField("ShortL0")->setText("12.5");
        h.cal->standardField("LoadR")->setText("49.5");
        // This comes after the two fixed values so that the case wins where both name the same
        // field: in "load text" the valid "49.5" for LoadR is replaced by "50 ohm".
        h.cal->standardField(c.key)->setText(c.text);
        // Created just before the calculation, so that the warnings looked for below come from it
        // and not from building the window or capturing the standards.
        LogCapture log;
        ASSERT_TRUE(h.cal->calculate());
        const auto cal = current(h);
        const struct {
            const char *name;
            bool ideal;
        } flags[] = {{"short", cal->useIdealShort},
                     {"open", cal->useIdealOpen},
                     {"load", cal->useIdealLoad},
                     {"through", cal->useIdealThrough}};
        for (const auto &f : flags) {
            // Only the standard named by the case may fall back. The other three must keep their
            // model and log nothing, so one bad field does not cost the user the remaining
            // entries. A null name, as in "all valid", makes this false for each of them.
            const bool warned = c.warned && QLatin1String(f.name) == QLatin1String(c.warned);
            EXPECT_EQ(f.ideal, warned) << f.name;
            EXPECT_EQ(log.has(vlog::Level::Warning,
                              QStringLiteral("Invalid data for \"%1\" calibration standard. "
                                             "Using ideal values.")
                                  .arg(f.name)),
                      warned)
                << f.name;
        }
        if (!cal->useIdealShort) {
            // The field holds picohenries and the calibration holds henries. The expected value is
            // written as the same division, which allows an exact comparison instead of a
            // tolerance.
            EXPECT_EQ(cal->shortL0, 12.5 / 1e12);
        }
        if (!cal->useIdealLoad) {
            EXPECT_EQ(cal->loadR, 49.5);
        }
        // The label says "Custom" whenever the ideal box is unchecked, also in the cases where one
        // standard has fallen back to ideal values.
        EXPECT_EQ(h.cal->calibration_source_label->text(), "Manual (Standards: Custom)");
    }
}

TEST_F(CalibrationWindowTest, FailedApplyShowsWhy) {
    CalibrationHarness h;
    // One sweep is captured twice, as short and as open. The equations for the analyser's errors
    // need three different reflections, so two equal ones leave them without a solution. The
    // failure is reported for the first frequency of the grid.
    delivered(h, reads11(kGrid, -1.0), {});
    h.cal->saveShort();
    h.cal->saveOpen(); // the same values as the short
    delivered(h, reads11(kGrid, 0.0), {});
    h.cal->saveLoad();
    h.answers["Error applying calibration"] = [] { return int(QMessageBox::Ok); };
    // What the main window says just after connecting; the failure replaces it.
    h.window->showStatus(QStringLiteral("Connected to /dev/pts/9."), 5000);
    EXPECT_FALSE(h.cal->calculate());
    EXPECT_EQ(h.window->statusBar->currentMessage(), "Applying calibration failed.");
    ASSERT_EQ(h.boxes.size(), 1);
    EXPECT_EQ(h.boxes[0].text, "Two of short, open and load returned the same values at "
                               "frequency 1000000 Hz: the short and the open differ by less "
                               "than 1e-6.");
    EXPECT_EQ(h.boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Applying calibration failed.");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "Manual");

    h.boxes.clear();
    // The reset drops all three captures, and the short taken next is simply the sweep that was
    // delivered last. With open and load missing, the calculation must stop with the other reason,
    // before any values are compared.
    h.cal->reset();
    h.cal->saveShort();
    EXPECT_FALSE(h.cal->calculate());
    ASSERT_EQ(h.boxes.size(), 1);
    EXPECT_EQ(h.boxes[0].text, "All of short, open and load calibration steps must be "
                               "completed for calibration to be applied.");
}

TEST_F(CalibrationWindowTest, ApplyIsRefusedWhileTheStopButtonIsEnabled) {
    CalibrationHarness h;
    captureStandards(h, kGrid, false);
    // No sweep is running. Calculation goes by the state of this button, so enabling it is enough
    // to imitate one. The standards are complete beforehand, which leaves the button as the one
    // reason for the refusal.
    h.window->sweepPanel->btnStopSweep->setEnabled(true);
    EXPECT_FALSE(h.cal->calculate());
    EXPECT_EQ(h.errors, QStringList{"Unable to apply calibration while a sweep is running. "
                                    "Please stop the sweep and try again."});
    EXPECT_FALSE(current(h)->isCalculated);
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Device calibration");
}

TEST_F(CalibrationWindowTest, StandardsOnShiftedFrequenciesAreWarnedAbout) {
    // Replaces just the open of a good set by one read from 1.5 MHz in steps of 1 MHz. The point
    // count stays 30, so a check of the counts alone would let it pass, while each point is really
    // 0.5 MHz off. The current sweep is delivered on the proper grid to keep the warning about the
    // open.
    CalibrationHarness h;
    captureStandards(h, kGrid, false);
    delivered(h, reads11(frequency_grid(1500000, 1000000, 30), 1.0), {});
    h.cal->saveOpen(); // same count, shifted by half a step
    delivered(h, reads11(kGrid, 0.5), {});

    int answer = QMessageBox::Cancel;
    h.answers["Calibration does not fit"] = [&] { return answer; };
    // A declined warning makes calculate() return false and must leave both the calibration and
    // the status label as they were. The second call, with the answer changed through the
    // reference, goes through the same check and then applies.
    EXPECT_FALSE(h.cal->calculate());
    ASSERT_EQ(h.boxes.size(), 1);
    EXPECT_TRUE(h.boxes[0].text.startsWith(
        "The open standard was swept over other frequencies than the short (point 1: "
        "1.50000 MHz instead of 1.00000 MHz)."))
        << h.boxes[0].text.toStdString();
    EXPECT_TRUE(h.boxes[0].text.endsWith("Apply the calibration anyway?"));
    EXPECT_EQ(h.boxes[0].buttons, int(QMessageBox::Apply | QMessageBox::Cancel));
    EXPECT_EQ(h.boxes[0].icon, QMessageBox::Warning);
    // Declined: nothing changed.
    EXPECT_FALSE(current(h)->isCalculated);
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Device calibration");

    answer = QMessageBox::Apply; // accepted: applied as asked
    EXPECT_TRUE(h.cal->calculate());
    EXPECT_TRUE(current(h)->isCalculated);
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Application calibration (30 points)");
}

TEST_F(CalibrationWindowTest, SweepOutsideTheCalibratedRangeIsWarnedAbout) {
    CalibrationHarness h;
    captureStandards(h, kGrid, false);
    // This sweep runs from 20 MHz to 39 MHz and the calibration ends at 30 MHz. The points from 31
    // to 39 MHz are outside, which makes 9 of 20; the one at exactly 30 MHz still counts as
    // inside.
    delivered(h, reads11(frequency_grid(20000000, 1000000, 20), 0.5), {});
    h.answers["Calibration does not fit"] = [] { return int(QMessageBox::Apply); };
    EXPECT_TRUE(h.cal->calculate());
    ASSERT_EQ(h.boxes.size(), 1);
    EXPECT_TRUE(h.boxes[0].text.startsWith("9 of the 20 points of the current sweep lie outside "
                                           "the calibrated range (1.00000 MHz to 30.0000 MHz)."))
        << h.boxes[0].text.toStdString();
}

TEST_F(CalibrationWindowTest, OffsetDelayRedrawsAtOnceAndResetShowsRawData) {
    CalibrationHarness h;
    captureStandards(h, kGrid, false);
    // The raw list is kept because it is the base for both halves of the test: the expected
    // delayed values are worked out from it, and the reset must bring it back unchanged.
    const DatapointList raw = reads11(kGrid, Complex(0.2, 0.1));
    delivered(h, raw, {});
    ASSERT_TRUE(h.cal->calculate());
    const DatapointList corrected = h.data();

    // Setting the value is all that is done: there is no second Apply and no new sweep. The box is
    // in picoseconds and the worker takes seconds, so 100 becomes 1e-10.
    h.cal->input_offset_delay->setValue(100);
    EXPECT_EQ(h.window->state.worker->offsetDelay.load(), 100 / 1e12);
    // The delay turns the raw values before the calibration corrects them.
    DatapointList delayed;
    for (const Datapoint &p : raw)
        delayed.push_back(Calibration::correctDelay11(p, 100 / 1e12));
    const DatapointList shown = h.data();
    ASSERT_EQ(shown.size(), raw.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        // Repeats the application's own steps in the same order, delay first and correction
        // second, so the results can be compared exactly. With the order swapped the values would
        // differ, because the correction is not a plain rotation.
        const auto want = current(h)->correct11(delayed[i].re, delayed[i].im, delayed[i].freq);
        EXPECT_EQ(shown[i].re, want.first);
        EXPECT_EQ(shown[i].im, want.second);
    }
    // Makes sure that the delay changed something at all. The last point is used because the phase
    // turned by a fixed delay grows with frequency and is largest there.
    EXPECT_NE(shown.back().re, corrected.back().re);

    h.cal->notes_textedit->setPlainText("a note");
    h.cal->btn_reset->click();
    EXPECT_FALSE(current(h)->isCalculated);
    EXPECT_TRUE(current(h)->s11short.empty());
    // The empty calibration carries "Manual" as its source although the label shows "Device" from
    // now on. The label is therefore not a plain copy of this field.
    EXPECT_EQ(current(h)->source, "Manual");
    for (QLabel *l : {h.cal->cal_short_label, h.cal->cal_open_label, h.cal->cal_load_label,
                      h.cal->cal_isolation_label, h.cal->cal_through_label})
        EXPECT_EQ(l->text(), "Uncalibrated");
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Device calibration");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "Device");
    EXPECT_TRUE(h.cal->notes_textedit->toPlainText().isEmpty());
    // Raw data without the delay; the delay itself stays for the next sweep.
    const DatapointList afterReset = h.data();
    ASSERT_EQ(afterReset.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(afterReset[i].re, raw[i].re);
        EXPECT_EQ(afterReset[i].im, raw[i].im);
    }
    EXPECT_EQ(h.cal->input_offset_delay->value(), 100.0);
    // The reset undoes the calibration, not the user's settings. The box and the worker must still
    // agree on the delay, or the next sweep would be shown with another value than the window
    // displays.
    EXPECT_EQ(h.window->state.worker->offsetDelay.load(), 100 / 1e12);
}

TEST_F(CalibrationWindowTest, SaveBeforeApplyIsRefusedAndSaveWritesTheNotes) {
    CalibrationHarness h;
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.cal");
    int asked = 0;
    // Takes the place of the file dialog and counts how often it is asked for. The count shows
    // that an unapplied calibration is refused before the user is made to choose a name.
    h.cal->chooseFileToSave = [&] {
        ++asked;
        return path;
    };
    captureStandards(h, kGrid, false);
    h.cal->btn_save_file->click();
    EXPECT_EQ(h.errors, QStringList{"Cannot save an unapplied calibration state."});
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_TRUE(h.cal->calculate());
    h.errors.clear();
    // The text has two lines, a character outside ASCII and a closing line break. Each line must
    // become one "!" line in UTF-8, and the closing break must not add an empty third one: the
    // line right after the two notes is already the S21 entry.
    h.cal->notes_textedit->setPlainText("Cable A, 1 m\nT\u00f6rn's bench\n");
    h.cal->btn_save_file->click();
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join("; ").toStdString();
    EXPECT_EQ(asked, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "# Calibration data for Vantrel");
    EXPECT_EQ(lines[1], "! Cable A, 1 m");
    EXPECT_EQ(lines[2], "! T\u00f6rn's bench");
    // How S21 was corrected and the standards' models come before the column header.
    EXPECT_EQ(lines[3], "# S21Correction enhanced");
    EXPECT_EQ(lines[4], "# Standard short ideal");
    EXPECT_EQ(lines[8], "# Hz ShortR ShortI OpenR OpenI LoadR LoadI ThroughR ThroughI "
                        "IsolationR IsolationI");
    EXPECT_EQ(h.window->settings.value("CalibrationFile").toString(), path);

    // A cancelled dialog writes nothing.
    QFile::remove(path);
    // An empty path stands for a cancelled dialog. The file saved before has been removed first,
    // so its absence afterwards shows that nothing was written to the remembered path either.
    h.cal->chooseFileToSave = [] { return QString(); };
    h.cal->btn_save_file->click();
    EXPECT_FALSE(QFile::exists(path));
}

// A save that cannot be written is shown, and whatever file was there stays as it was.
TEST_F(CalibrationWindowTest, FailedSaveIsShownAndKeepsTheOldFile) {
    CalibrationHarness h;
    QTemporaryDir dir;
    captureStandards(h, kGrid, true);
    ASSERT_TRUE(h.cal->calculate());
    const QByteArray old = "# an older calibration\n";
    const QString path = dir.filePath("old.cal");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }

    // A folder that does not exist.
    h.cal->saveCalibrationTo(dir.filePath("missing/new.cal"));
    // Opening a file in a missing folder fails at once, while the limit used next lets the file be
    // opened and fails later, during the writing. Both must end in the same message.
    EXPECT_EQ(h.errors, QStringList{"Calibration save failed."});

    // A full disk: the file may grow by no more than 100 bytes.
    h.errors.clear();
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, as it would on a full disk, and the
    // code under test can report it.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process may raise it again as long as the
    // hard limit is left alone, and that is what lets the saved values be restored.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    h.cal->saveCalibrationTo(path);
    // The limit applies to every file this process writes, so it is lifted directly after the
    // save, before the expectations and anything the test framework may write. The signal's old
    // handling comes back after that.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(h.errors, QStringList{"Calibration save failed."});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    // The old file must be the only one in the folder, so a failed save may not leave a partly
    // written or temporary file beside it. The path is not remembered as the calibration file
    // either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.cal"});
    EXPECT_FALSE(h.window->settings.contains("CalibrationFile"));
}

TEST_F(CalibrationWindowTest, LoadingFiles) {
    QTemporaryDir dir;
    const QString onePort = dir.filePath("one.cal");
    const QString twoPort = dir.filePath("two.cal");
    {
        Calibration cal;
        // The files cover 1 MHz to 12 MHz, while the sweep delivered later runs to 30 MHz. That
        // mismatch is intended: it brings up the fit warning when a file is loaded.
        SyntheticAnalyser().capture(cal, frequency_grid(1000000, 1000000, 12), {}, true);
        cal.notes = QStringList{"first", "second"};
        ASSERT_TRUE(cal.saveCalibration(twoPort));
        // Taking away the through is enough to make the second file one-port. The same object is
        // saved twice, so the reflection data of both files are equal and the differences seen
        // after loading come from the through, the isolation and the notes.
        cal.s21through.clear();
        cal.notes = QStringList{"one-port"};
        ASSERT_TRUE(cal.saveCalibration(onePort));
    }
    CalibrationHarness h;
    // Through and isolation captured by hand before: a one-port file leaves their labels.
    delivered(h, reads11(kGrid, 0.0), reads21(kGrid, 0.0));
    h.cal->saveIsolation();
    h.cal->saveThrough();
    h.cal->notes_textedit->setPlainText("replaced");
    h.cal->chooseFileToLoad = [&] { return onePort; };
    h.answers["Calibration does not fit"] = [] { return int(QMessageBox::Apply); };
    h.cal->btn_load_file->click();
    EXPECT_EQ(h.cal->cal_short_label->text(), "Loaded (12)");
    EXPECT_EQ(h.cal->cal_open_label->text(), "Loaded (12)");
    EXPECT_EQ(h.cal->cal_load_label->text(), "Loaded (12)");
    // These two labels still describe the captures made by hand, although the calibration itself
    // no longer has a through. Labels are updated for the standards that the file brings, and a
    // one-port file brings three.
    EXPECT_EQ(h.cal->cal_isolation_label->text(), "Data set (30 points)");
    EXPECT_EQ(h.cal->cal_through_label->text(), "Data set (30 points)");
    EXPECT_TRUE(current(h)->s21through.empty());
    EXPECT_TRUE(current(h)->isCalculated);
    EXPECT_FALSE(current(h)->isValid2Port());
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Application calibration (12 points)");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "one.cal");
    EXPECT_EQ(h.cal->notes_textedit->toPlainText(), "one-port");
    EXPECT_EQ(h.window->settings.value("CalibrationFile").toString(), onePort);
    // The current sweep runs to 30 MHz, the file to 12 MHz.
    EXPECT_EQ(h.titles(), QStringList{"Calibration does not fit"});

    h.cal->loadCalibrationFrom(twoPort);
    EXPECT_EQ(h.cal->cal_isolation_label->text(), "Loaded (12)");
    EXPECT_EQ(h.cal->cal_through_label->text(), "Loaded (12)");
    EXPECT_TRUE(current(h)->isValid2Port());
    EXPECT_EQ(h.cal->notes_textedit->toPlainText(), "first\nsecond");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "two.cal");

    // A file without usable data: nothing shown, labels kept, no correction.
    const QString empty = dir.filePath("empty.cal");
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Calibration data for Vantrel\n! kept out\n");
    }
    h.boxes.clear();
    // The load does replace the calibration: its short is empty and its source is the new file's
    // name. The labels, the notes and the remembered path stay with two.cal, so the next start
    // does not pick up a file without data.
    h.cal->loadCalibrationFrom(empty);
    EXPECT_TRUE(h.boxes.isEmpty());
    EXPECT_EQ(h.cal->cal_short_label->text(), "Loaded (12)");
    EXPECT_EQ(h.cal->notes_textedit->toPlainText(), "first\nsecond");
    EXPECT_TRUE(current(h)->s11short.empty());
    EXPECT_EQ(h.window->settings.value("CalibrationFile").toString(), twoPort);

    // A cancelled dialog loads nothing.
    h.cal->chooseFileToLoad = [] { return QString(); };
    h.cal->btn_load_file->click();
    EXPECT_EQ(current(h)->source, "empty.cal");
}

// A file with lines that could not be used is loaded as far as it goes, and the user is told.
TEST_F(CalibrationWindowTest, FileWithRejectedLinesIsWarnedAbout) {
    QTemporaryDir dir;
    Calibration whole;
    SyntheticAnalyser().capture(whole, frequency_grid(1000000, 1000000, 5), {}, true);
    const QString good = dir.filePath("good.cal");
    ASSERT_TRUE(whole.saveCalibration(good));
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // As an older version wrote it: 2 header lines, 5 data lines.
    QList<QByteArray> lines;
    // Splitting at line breaks leaves an empty element after the last one. What remains is the
    // title line, the column header, five data lines and that empty element, which is why mid(0,
    // 7) is used below to take the real lines.
    for (const QByteArray &line : in.readAll().split('\n'))
        if (!line.startsWith("# S21Correction") && !line.startsWith("# Standard") &&
            !line.startsWith("# ThroughReflection"))
            lines << line;
    const auto fileOf = [&](const QString &name, const QList<QByteArray> &content) {
        QFile f(dir.filePath(name));
        // An assertion that returns from the function cannot be used here, because the lambda
        // returns a value. A failure is recorded and the test goes on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray &line : content)
            f.write(line + '\n');
        return f.fileName();
    };
    QList<QByteArray> garbage = lines.mid(0, 7);
    // Index 4 is the fifth line when counted from 1, as the message counts: two header lines and
    // two data lines stand before it. The five good lines around it must all be loaded.
    garbage.insert(4, "1000000 nonsense");
    QList<QByteArray> onePort = lines.mid(0, 7);
    // A full line has 11 fields: the frequency, then two each for short, open, load, through and
    // isolation. Keeping 7 leaves the three reflection standards. One such line makes the whole
    // calibration one-port, since the through and isolation would have a gap at that frequency.
    onePort[5] = onePort[5].split(' ').mid(0, 7).join(' '); // one 7-field line among 11
    const struct Case {
        const char *name;
        QString path;
        const char *text;
        const char *shortLabel;
        const char *throughLabel;
    } cases[] = {
        {"garbage line", fileOf("garbage.cal", garbage),
         "1 line of the file could not be read and was skipped (line 5).", "Loaded (5)",
         "Loaded (5)"},
        {"turned one-port", fileOf("oneport.cal", onePort),
         "The through and isolation data do not cover every point, so the calibration is "
         "one-port only.",
         "Loaded (5)", "Uncalibrated"},
        {"missing file", dir.filePath("missing.cal"),
         "The file could not be read to its end: ", "Uncalibrated", "Uncalibrated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Loading stores the file's path in the settings, so they are cleared before each case to
        // keep the cases independent.
        clearVantrelSettings();
        CalibrationHarness h;
        h.answers["Calibration file not fully read"] = [] { return int(QMessageBox::Ok); };
        h.cal->loadCalibrationFrom(c.path);
        ASSERT_EQ(h.titles(), QStringList{"Calibration file not fully read"});
        // Just the start is compared, as the message for a missing file goes on with a reason
        // after the colon. The box itself uses rich text, so the comparison is made with its plain
        // form.
        EXPECT_TRUE(h.boxes[0].plain.startsWith(c.text)) << h.boxes[0].plain.toStdString();
        EXPECT_EQ(h.boxes[0].format, Qt::RichText);
        EXPECT_EQ(h.boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(h.cal->cal_short_label->text(), c.shortLabel);
        EXPECT_EQ(h.cal->cal_through_label->text(), c.throughLabel);
    }
    CalibrationHarness h;
    h.cal->loadCalibrationFrom(good); // a clean file asks nothing
    EXPECT_TRUE(h.boxes.isEmpty());
    EXPECT_EQ(h.cal->cal_through_label->text(), "Loaded (5)");
}

// Saved standard sets: the settings array as a person builds it up and thins it out.
class StandardSets : public CalibrationWindowTest {
protected:
    // Writes the sets before a harness exists, so the window finds them when it is built. C0 and
    // the load resistance count up with the index (40, 41, 42 and 50, 51, 52), which lets a test
    // see whether an entry moved as a whole. The sync puts the values into the file, where the
    // window's own settings object can read them.
    static void writeSets(const QStringList &names) {
        guiTestApp();
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
        s.beginWriteArray("CalibrationStandards", names.size());
        for (int i = 0; i < names.size(); ++i) {
            s.setArrayIndex(i);
            s.setValue("Name", names[i]);
            s.setValue("OpenC0", QString::number(40 + i));
            s.setValue("LoadR", QString::number(50 + i));
        }
        s.endArray();
        s.sync();
    }

    // Reads the names in stored order and, if asked, appends the C0 values to the list passed in.
    // That list is not emptied here, so a caller that uses it twice has to clear it in between.
    // The closing endArray() matters because settings keys read later would otherwise be looked up
    // inside the array.
    static QStringList storedNames(CalibrationHarness &h, QStringList *c0 = nullptr) {
        QSettings &s = h.window->settings;
        QStringList names;
        const int n = s.beginReadArray("CalibrationStandards");
        for (int i = 0; i < n; ++i) {
            s.setArrayIndex(i);
            names << s.value("Name").toString();
            if (c0)
                *c0 << s.value("OpenC0").toString();
        }
        s.endArray();
        return names;
    }

    // Writes each entry as text=data, so one comparison covers the order, the names and the array
    // index behind each entry.
    static QStringList listed(CalibrationHarness &h) {
        QStringList items;
        QComboBox *box = h.cal->cal_standard_save_selector;
        for (int i = 0; i < box->count(); ++i)
            items << QStringLiteral("%1=%2").arg(box->itemText(i)).arg(box->itemData(i).toInt());
        return items;
    }
};

TEST_F(StandardSets, SaveANewSetAsTheThirdEntryAndSelectIt) {
    writeSets({"SMA kit", "N kit"});
    CalibrationHarness h;
    EXPECT_EQ(listed(h), (QStringList{"SMA kit=0", "N kit=1", "New=-1"}));
    EXPECT_EQ(h.cal->cal_standard_save_selector->currentText(), "New");

    int asked = 0;
    QString name;
    // Stands in for the name prompt. It returns the variable by reference to its present value:
    // empty at first, which means cancelled, and "Home made" for the second click.
    h.cal->askStandardName = [&] {
        ++asked;
        return name;
    };
    // The saved settings group is disabled while ideal values are in use, and click() does nothing
    // on a disabled button. Without this line the save clicks below would have no effect.
    h.cal->use_ideal_values->setChecked(false);
    h.cal->standardField("OpenC0")->setText("62.5");
    h.cal->standardField("ShortDelay")->setText("not checked");
    h.cal->btn_save_standard->click(); // cancelled (empty name): nothing stored
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(storedNames(h).size(), 2);

    name = "Home made";
    h.cal->btn_save_standard->click();
    QStringList c0;
    EXPECT_EQ(storedNames(h, &c0), (QStringList{"SMA kit", "N kit", "Home made"}));
    EXPECT_EQ(c0.value(2), "62.5");
    EXPECT_EQ(h.cal->cal_standard_save_selector->currentText(), "Home made");
    EXPECT_EQ(h.cal->cal_standard_save_selector->currentData().toInt(), 2);
    QSettings &s = h.window->settings;
    s.beginReadArray("CalibrationStandards");
    s.setArrayIndex(2);
    EXPECT_EQ(s.value("ShortDelay").toString(), "not checked"); // stored as typed
    // The 14 fields of the standards and the name. A field added to the window has to raise this
    // number.
    EXPECT_EQ(s.childKeys().size(), 15);
    s.endArray();

    // With a set selected, Save overwrites it under its name.
    h.cal->cal_standard_save_selector->setCurrentIndex(0);
    h.cal->standardField("OpenC0")->setText("33");
    h.cal->btn_save_standard->click();
    // Still 2, so overwriting a selected set did not ask for a name. The C0 list is cleared next
    // because storedNames() appends to it.
    EXPECT_EQ(asked, 2);
    c0.clear();
    EXPECT_EQ(storedNames(h, &c0), (QStringList{"SMA kit", "N kit", "Home made"}));
    EXPECT_EQ(c0.value(0), "33");
    EXPECT_EQ(h.cal->cal_standard_save_selector->currentText(), "SMA kit");
}

TEST_F(StandardSets, LoadFillsTheFieldsWithDefaultsForMissingKeys) {
    writeSets({"SMA kit"});
    {
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
        // QSettings numbers array entries from 1 in the file, so this is the entry that the window
        // sees at index 1. The size has to be raised as well, or the new entry would lie beyond
        // the end of the array and not be read.
        s.setValue("CalibrationStandards/2/ShortL0", "7"); // an entry without a name
        s.setValue("CalibrationStandards/size", 2);
        s.sync();
    }
    CalibrationHarness h;
    h.cal->use_ideal_values->setChecked(false);
    EXPECT_EQ(listed(h), (QStringList{"SMA kit=0", "INVALID NAME=1", "New=-1"}));
    // The value 99 is neither a default nor stored in any set. It shows whether a load touched a
    // field: it must survive loading "New" and give way to "0" when the set lacks the key.
    h.cal->standardField("ShortL0")->setText("99");
    h.cal->standardField("LoadL")->setText("99");
    h.cal->btn_load_standard->click(); // "New": nothing
    EXPECT_EQ(h.cal->standardField("ShortL0")->text(), "99");
    h.cal->cal_standard_save_selector->setCurrentIndex(0);
    h.cal->btn_load_standard->click();
    EXPECT_EQ(h.cal->standardField("OpenC0")->text(), "40");
    EXPECT_EQ(h.cal->standardField("LoadR")->text(), "50");
    EXPECT_EQ(h.cal->standardField("ShortL0")->text(), "0");
    EXPECT_EQ(h.cal->standardField("LoadL")->text(), "0");
    h.cal->cal_standard_save_selector->setCurrentIndex(1);
    h.cal->btn_load_standard->click();
    EXPECT_EQ(h.cal->standardField("ShortL0")->text(), "7");
    // The entry has no C0, so the field goes to its default of 50 and does not keep the 40 from
    // the set loaded before. A mix of two sets would be a kit that nobody entered.
    EXPECT_EQ(h.cal->standardField("OpenC0")->text(), "50");
    // Nothing is computed and the ideal check box is left alone.
    EXPECT_FALSE(h.cal->use_ideal_values->isChecked());
    EXPECT_FALSE(current(h)->isCalculated);
}

TEST_F(StandardSets, DeleteRenumbersAndTheLastOneLeavesOnlyNew) {
    writeSets({"first", "middle", "last"});
    CalibrationHarness h;
    h.cal->use_ideal_values->setChecked(false);
    h.cal->btn_delete_standard->click(); // "New": nothing
    EXPECT_EQ(storedNames(h).size(), 3);

    // Removes the entry in the middle, the case where a later one has to move up. "last" goes from
    // index 2 to 1 and must bring its C0 of 42 along, and the selector's data must follow the new
    // numbering.
    h.cal->cal_standard_save_selector->setCurrentIndex(1);
    h.cal->btn_delete_standard->click();
    QStringList c0;
    EXPECT_EQ(storedNames(h, &c0), (QStringList{"first", "last"}));
    EXPECT_EQ(c0, (QStringList{"40", "42"})); // the entries moved whole, in order
    EXPECT_EQ(listed(h), (QStringList{"first=0", "last=1", "New=-1"}));
    EXPECT_EQ(h.cal->cal_standard_save_selector->currentText(), "New");

    h.cal->cal_standard_save_selector->setCurrentIndex(0);
    h.cal->btn_delete_standard->click();
    // Deleting puts the selection back on "New", where the button does nothing, so the next set
    // has to be selected again before it can be deleted.
    h.cal->cal_standard_save_selector->setCurrentIndex(0);
    h.cal->btn_delete_standard->click();
    EXPECT_TRUE(storedNames(h).isEmpty());
    EXPECT_EQ(listed(h), QStringList{"New=-1"});
    // Written to disk at once.
    QSettings disk(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "Vantrel");
    EXPECT_EQ(disk.beginReadArray("CalibrationStandards"), 0);
    disk.endArray();
}

} // namespace

// "Measure reversed": the forward sweep, the device turned round, the second sweep, and the
// four parameters of an asymmetric two-port saved as an S2P, within 1e-9 of the truth.
TEST_F(CalibrationWindowTest, MeasureReversedSavesAllFourParameters) {
    // The test plays the part of the analyser and the user. It delivers each pass itself and then
    // emits the worker's finished signal, which moves the measurement on to its next stage.
    CalibrationHarness h;
    QTemporaryDir dir;
    const QString path = dir.filePath("both.s2p");
    h.answers["Measure reversed"] = [] { return int(QMessageBox::Ok); };
    int started = 0;
    // Replaces the start of a real sweep. The comma expression counts the call and then returns
    // true, which reports that the sweep was started.
    h.cal->startReversalSweep = [&] { return ++started, true; };
    h.cal->chooseS2PToSave = [&] { return path; };
    ASSERT_EQ(h.cal->btn_reversed->text(), "Measure reversed");

    // Without a two-port calibration it is refused with a reason.
    h.cal->btn_reversed->click();
    ASSERT_EQ(h.titles(), QStringList{"Measure reversed"});
    EXPECT_TRUE(h.boxes[0].text.startsWith("Measuring both directions needs an applied "
                                           "calibration with through and isolation."));
    // The refusal has to come before any sweep is started, so the user does not wait for data that
    // could not be corrected.
    EXPECT_EQ(started, 0);
    h.boxes.clear();

    captureStandards(h, kGrid, true);
    ASSERT_TRUE(h.cal->calculate());
    // Four different values with S21 unlike S12 and S11 unlike S22. With a symmetric device, a
    // mix-up of the two directions would go unnoticed.
    const Complex s11(0.2, 0.1), s21(0.6, -0.3), s12(0.05, -0.02), s22(-0.3, 0.15);
    const SyntheticAnalyser analyser;
    // Gives both readings for one orientation of the device. The arguments are S11, S21, S12 and
    // S22 as seen from the analyser, so turning the device round is expressed by passing them in
    // another order.
    auto reads = [&](Complex a, Complex b, Complex c, Complex d) {
        DatapointList m11, m21;
        for (int64_t f : kGrid) {
            const auto m = analyser.measureTwoPort(double(f), a, b, c, d);
            m11.emplace_back(f, m.first.real(), m.first.imag());
            m21.emplace_back(f, m.second.real(), m.second.imag());
        }
        return std::make_pair(m11, m21);
    };
    h.cal->btn_reversed->click();
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(h.cal->btn_reversed->isEnabled());
    const auto forward = reads(s11, s21, s12, s22);
    delivered(h, forward.first, forward.second);
    // The end of the forward pass brings up the request to turn the device and, once that is
    // answered with OK, starts the second sweep, so the count goes to 2. The button has been
    // disabled since the click and comes back after the second pass.
    h.window->state.worker->signals.finished();
    EXPECT_EQ(started, 2);
    ASSERT_EQ(h.boxes.size(), 2);
    EXPECT_TRUE(h.boxes[1].text.startsWith("Turn the device round"));
    // Turning the device swaps its ports: the analyser now sees S22 as the input reflection and
    // S12 as the forward transmission, with S21 and S11 in the other two places.
    const auto reverse = reads(s22, s12, s21, s11);
    delivered(h, reverse.first, reverse.second);
    h.window->state.worker->signals.finished();
    EXPECT_TRUE(h.cal->btn_reversed->isEnabled());
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join("; ").toStdString();
    {
        // A later re-correction starts from the forward pass, not the turned-round one.
        std::lock_guard<std::mutex> lock(h.window->state.dataLock);
        // Reading follows the same rule as writing in delivered(): take the lock, then hold the
        // lists, then use them.
        h.window->state.worker->holdRawLists();
        ASSERT_EQ(h.window->state.worker->rawData11.size(), kGrid.size());
        EXPECT_EQ(h.window->state.worker->rawData11[1].re, forward.first[1].re);
        EXPECT_EQ(h.window->state.worker->rawData21[1].im, forward.second[1].im);
    }

    Touchstone t(path);
    ASSERT_TRUE(t.load());
    ASSERT_EQ(t.s22data().size(), kGrid.size());
    // Each point is compared with the true complex value, so both magnitude and phase must be
    // right. All four parameters are needed together, since the error terms of one port affect the
    // readings made at the other.
    for (size_t i = 0; i < kGrid.size(); ++i) {
        EXPECT_LT(std::abs(t.s11data()[i].z() - s11), 1e-9);
        EXPECT_LT(std::abs(t.s21data()[i].z() - s21), 1e-9);
        EXPECT_LT(std::abs(t.s12data()[i].z() - s12), 1e-9);
        EXPECT_LT(std::abs(t.s22data()[i].z() - s22), 1e-9);
    }
    // Shown too: S11 and S21 as the sweep, S22 and S12 in their charts.
    Vantrel &w = *h.window;
    // Index 15 of 30, which is 16 MHz. One point is enough for the charts, as the saved file has
    // been compared at every point.
    const size_t mid = kGrid.size() / 2;
    const auto shows = [&](Chart *chart, Complex want) {
        SCOPED_TRACE(chart->name.toStdString());
        ASSERT_EQ(chart->data().size(), kGrid.size());
        EXPECT_EQ(chart->data()[mid].freq, kGrid[mid]);
        EXPECT_LT(std::abs(chart->data()[mid].z() - want), 1e-9);
    };
    shows(w.chartBoard->s22SmithChart, s22);
    shows(w.chartBoard->s22LogMag, s22);
    shows(w.chartBoard->s12LogMag, s12);
    shows(w.chartBoard->s11LogMag, s11);
    shows(w.chartBoard->s21LogMag, s21);
    // Checks the decibel value that the chart's points give: |S12| is about 0.054, so the gain is
    // about -25.4 dB.
    EXPECT_NEAR(w.chartBoard->s12LogMag->data()[mid].gain(), 20 * std::log10(std::abs(s12)), 1e-9);
    // A later sweep is not taken for a reversed one, and its S22 and S12 charts stay empty.
    h.boxes.clear();
    // Saved without S12 and S22, as an ordinary sweep is. The finished signal that follows must
    // find no reversed measurement waiting: it may not open a box.
    w.state.saveSweep(forward.first, forward.second);
    w.dataUpdated();
    h.window->state.worker->signals.finished();
    EXPECT_TRUE(h.boxes.isEmpty());
    EXPECT_EQ(w.chartBoard->s11LogMag->data().size(), kGrid.size());
    // The casts give the list one common element type, since pointers to different chart classes
    // do not form one list by themselves. Empty charts are required here because the S22 and S12
    // of the earlier device would be wrong beside a new sweep.
    for (Chart *c : {static_cast<Chart *>(w.chartBoard->s22SmithChart),
                     static_cast<Chart *>(w.chartBoard->s22LogMag),
                     static_cast<Chart *>(w.chartBoard->s12LogMag)})
        EXPECT_TRUE(c->data().empty()) << c->name.toStdString();
    // The saved file, loaded as a sweep, shows all four again.
    w.sweepFiles->loadSweepFrom(path);
    shows(w.chartBoard->s22LogMag, s22);
    shows(w.chartBoard->s12LogMag, s12);
    shows(w.chartBoard->s11LogMag, s11);
    screenshot(h.cal, "window-after-reversed");
}
