// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/calibration/CalibrationWindow.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"
#include "core/calibration/StandardUnits.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"
#include "gui/calibration/CalibrationReversal.h"
#include "gui/calibration/PortExtensionBox.h"
#include "gui/widgets/Roomy.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Builds the calibration window and carries its data from capture to corrected display. Captures
// copy the current sweep into a data set of the shared Calibration; calculate() adds the model of
// the standards, computes the corrections and calls reapplyToSweep(), which corrects the worker's
// raw lists again and announces the result through the worker's `updated` signal. reset() goes the
// other way and publishes the raw lists uncorrected. The calibration and the sweep live in the
// application state, not in the window, so hiding it loses nothing. The assistant and the reversed
// measurement use the same captures, calculation and message hook.
const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

const char *const uncalibrated = "Uncalibrated";

// A widget as wide as the widest of its peers: the capture buttons are equally wide, and the
// fields of every standard start at one edge whatever their labels and the font.
template <class Base> class Peered : public Base {
public:
    using Peers = std::shared_ptr<std::vector<const Peered *>>;

    // Joins the shared list on construction, so a width asked for later takes in peers created
    // after this one too.
    Peered(const QString &text, Peers peers)
        : Base(text)
        , peers_(std::move(peers)) {
        peers_->push_back(this);
    }
    // Takes itself out of the list, or the remaining peers would measure a deleted widget. The
    // shared pointer keeps the list alive until the last peer is gone, in whatever order they are
    // destroyed.
    ~Peered() override {
        peers_->erase(std::remove(peers_->begin(), peers_->end(), this), peers_->end());
    }

    QSize sizeHint() const override { return widest(Base::sizeHint()); }
    // Also measured against the peers' full size hints, so a layout short of space cannot make the
    // widths differ.
    QSize minimumSizeHint() const override { return widest(Base::minimumSizeHint()); }

private:
    // Peers with own widths of 60, 85 and 70 all report 85, while each keeps its own height. The
    // call is qualified with Base:: because the peers' overridden sizeHint() would call widest()
    // again and never end.
    QSize widest(QSize own) const {
        for (const Peered *peer : *peers_)
            own.setWidth(qMax(own.width(), peer->Base::sizeHint().width()));
        return own;
    }

    Peers peers_;
};

using StandardLabel = Peered<QLabel>;
using CaptureButton = Peered<RoomyButton>;

// The button is returned without a parent; the layout it is added to has to provide one. The
// connection is tied to `receiver`, so the slot is no longer called once that object is destroyed.
QPushButton *button(const QString &text, QObject *receiver, std::function<void()> slot) {
    auto *b = new RoomyButton(text);
    QObject::connect(b, &QPushButton::clicked, receiver, std::move(slot));
    return b;
}

} // namespace

CalibrationWindow::CalibrationWindow(Workbench &bench, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , bench_(bench) {
    // All message boxes go through this replaceable hook, so it has to be set before anything can
    // ask a question. The default blocks until the box is closed and returns the button pressed.
    runBox = [](QMessageBox &box) { return box.exec(); };
    setWindowTitle(QStringLiteral("Calibration"));
    setWindowIcon(bench.icon());
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    // Escape only hides the window; captured data, typed values and a running assistant are kept.
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);

    // At least 450 pixels wide, and never narrower than the texts need (a minimum width set on
    // the window itself would let the layout squeeze longer labels).
    auto *outer = new QVBoxLayout(this);
    outer->addStrut(450);
    auto *columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    buildActiveBox(left);
    buildCalibrateBox(left);
    buildNotesAndFiles(left);
    buildStandardsBox(right);
    // The extension box gets a callback instead of the window itself, so that a change there can
    // have the sweep on display corrected again.
    portExtensionBox = new PortExtensionBox(bench, [this] { reapplyToSweep(); });
    right->addWidget(portExtensionBox);
    installFileDialogs();
    reversal_ = new CalibrationReversal(bench, *this);
    reversal_->installDefaults();
    listCalibrationStandards();
}

void CalibrationWindow::buildActiveBox(QVBoxLayout *column) {
    auto *box = new QGroupBox(QStringLiteral("Active calibration"));
    auto *form = new QFormLayout(box);
    calibration_status_label = new QLabel(QStringLiteral("Device calibration"));
    calibration_source_label = new QLabel(QStringLiteral("NanoVNA"));
    form->addRow(QStringLiteral("Calibration:"), calibration_status_label);
    form->addRow(QStringLiteral("Source:"), calibration_source_label);
    column->addWidget(box);
}

void CalibrationWindow::buildCalibrateBox(QVBoxLayout *column) {
    auto *box = new QGroupBox(QStringLiteral("Calibrate"));
    auto *form = new QFormLayout(box);
    // The list outlives this function because each capture button holds a share of it.
    auto peers = std::make_shared<std::vector<const CaptureButton *>>();
    // Makes one capture row and returns its button. The new status label is stored through
    // `label`, since captures and reset() later write to it.
    const auto row = [&](const QString &text, void (CalibrationWindow::*slot)(), QLabel **label) {
        auto *b = new CaptureButton(text, peers);
        connect(b, &QPushButton::clicked, this, [this, slot] { (this->*slot)(); });
        *label = new QLabel(QLatin1String(uncalibrated));
        form->addRow(b, *label);
        return b;
    };
    btn_cal_short =
        row(QStringLiteral("Short"), &CalibrationWindow::manualSaveShort, &cal_short_label);
    btn_cal_open = row(QStringLiteral("Open"), &CalibrationWindow::manualSaveOpen, &cal_open_label);
    btn_cal_load = row(QStringLiteral("Load"), &CalibrationWindow::manualSaveLoad, &cal_load_label);
    btn_cal_isolation = row(QStringLiteral("Isolation"), &CalibrationWindow::manualSaveIsolation,
                            &cal_isolation_label);
    btn_cal_through =
        row(QStringLiteral("Through"), &CalibrationWindow::manualSaveThrough, &cal_through_label);
    form->addRow(new QLabel);

    input_offset_delay = new QDoubleSpinBox;
    input_offset_delay->setSuffix(QStringLiteral(" ps"));
    input_offset_delay->setAlignment(Qt::AlignRight);
    // In picoseconds, so the limits are 10 microseconds either way; negative delays are allowed.
    input_offset_delay->setRange(-10000000, 10000000);
    input_offset_delay->setDecimals(2);
    input_offset_delay->setSingleStep(1);
    input_offset_delay->setValue(0);
    // Connected after range and value are set, so building the window does not start a
    // re-correction.
    connect(input_offset_delay, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &CalibrationWindow::setOffsetDelay);
    form->addRow(QStringLiteral("Offset delay"), input_offset_delay);

    interpolate_check = new QCheckBox(QStringLiteral("Interpolate between calibration points"));
    // Set before the signal is connected: otherwise showing the stored choice would write the
    // setting again and correct the sweep again.
    interpolate_check->setChecked(bench_.state().worker->interpolateCalibration);
    connect(interpolate_check, &QCheckBox::toggled, this, [this](bool on) {
        // The worker's flag changes first, because the re-correction at the end of this handler
        // has to run with the new choice.
        bench_.state().worker->interpolateCalibration = on;
        bench_.settings().setValue(QStringLiteral("CalibrationInterpolation"), on);
        reapplyToSweep();
    });
    form->addRow(interpolate_check);

    btn_automatic =
        button(QStringLiteral("Calibration assistant"), this, [this] { automaticCalibration(); });
    btn_reversed = button(QStringLiteral("Measure reversed"), this, [this] { measureReversed(); });
    auto *assistantRow = new QHBoxLayout;
    assistantRow->addWidget(btn_automatic);
    assistantRow->addWidget(btn_reversed);
    form->addRow(assistantRow);
    btn_apply = button(QStringLiteral("Apply"), this, [this] { calculate(); });
    btn_reset = button(QStringLiteral("Reset"), this, [this] { reset(); });
    auto *applyRow = new QHBoxLayout;
    applyRow->addWidget(btn_apply);
    applyRow->addWidget(btn_reset);
    form->addRow(applyRow);
    column->addWidget(box);
}

void CalibrationWindow::buildNotesAndFiles(QVBoxLayout *column) {
    auto *notesBox = new QGroupBox(QStringLiteral("Notes"));
    notes_textedit = new QPlainTextEdit;
    (new QVBoxLayout(notesBox))->addWidget(notes_textedit);
    column->addWidget(notesBox);

    auto *filesBox = new QGroupBox(QStringLiteral("Files"));
    auto *row = new QHBoxLayout(filesBox);
    btn_save_file = button(QStringLiteral("Save calibration"), this, [this] { saveCalibration(); });
    btn_load_file = button(QStringLiteral("Load calibration"), this, [this] { loadCalibration(); });
    row->addWidget(btn_save_file);
    row->addWidget(btn_load_file);
    column->addWidget(filesBox);
}

void CalibrationWindow::buildStandardsBox(QVBoxLayout *column) {
    auto *box = new QGroupBox(QStringLiteral("Calibration standards"));
    auto *layout = new QVBoxLayout(box);
    use_ideal_values = new QCheckBox(QStringLiteral("Use ideal values"));
    use_ideal_values->setChecked(true);
    connect(use_ideal_values, &QCheckBox::stateChanged, this,
            &CalibrationWindow::idealCheckboxChanged);
    layout->addWidget(use_ideal_values);
    // Short and open beside load, through and the saved sets: one column of all four is
    // taller than a laptop screen from 8 pt on.
    auto *halves = new QHBoxLayout;
    QVBoxLayout *half[] = {new QVBoxLayout, new QVBoxLayout};
    for (QVBoxLayout *h : half)
        halves->addLayout(h);
    layout->addLayout(halves);

    // Pairs each model with its group box by position, so standard_models() has to list short,
    // open, load and through in this order and hold no more than four. Positions 0 and 1 go to the
    // left half, 2 and 3 to the right.
    QGroupBox **boxes[] = {&cal_short_box, &cal_open_box, &cal_load_box, &cal_through_box};
    int index = 0;
    auto labels = std::make_shared<std::vector<const StandardLabel *>>();
    for (const StandardModel &model : standard_models()) {
        auto *group = new QGroupBox(QLatin1String(model.title));
        auto *groupForm = new QFormLayout(group);
        std::vector<QLineEdit *> fields;
        for (const StandardParameter &p : model.parameters) {
            auto *field = new QLineEdit(QLatin1String(p.defaultText));
            // The key serves as the object name, by which standardField() finds the field again.
            field->setObjectName(QLatin1String(p.key));
            // As wide as the font makes a line edit, whatever its label: the fields of all
            // standards line up at every font size.
            field->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            groupForm->addRow(new StandardLabel(QString::fromUtf8(p.label), labels), field);
            fields.push_back(field);
        }
        // One entry per model, in the order of standard_models(), with the fields in parameter
        // order: configureStandards() relies on both positions.
        standardFields_.push_back(std::move(fields));
        half[index < 2 ? 0 : 1]->addWidget(group);
        *boxes[index++] = group;
    }

    cal_standard_save_box = new QGroupBox(QStringLiteral("Saved settings"));
    auto *saveLayout = new QVBoxLayout(cal_standard_save_box);
    cal_standard_save_selector = new QComboBox;
    saveLayout->addWidget(cal_standard_save_selector);
    auto *buttons = new QHBoxLayout;
    btn_load_standard = button(QStringLiteral("Load"), this, [this] { loadCalibrationStandard(); });
    btn_save_standard = button(QStringLiteral("Save"), this, [this] { saveCalibrationStandard(); });
    btn_delete_standard =
        button(QStringLiteral("Delete"), this, [this] { deleteCalibrationStandard(); });
    buttons->addWidget(btn_load_standard);
    buttons->addWidget(btn_save_standard);
    buttons->addWidget(btn_delete_standard);
    saveLayout->addLayout(buttons);
    half[1]->addWidget(cal_standard_save_box);
    // Unchecked: the enhanced response, which also takes out port 1's source match against the
    // device and port 2's load match. Takes effect at the next Apply, for ideal standards too;
    // here, where the left column would outgrow a laptop screen at 12 pt.
    s21_response_check = new QCheckBox(QStringLiteral("S21 correction: response and isolation"));
    half[1]->addWidget(s21_response_check);
    for (QVBoxLayout *h : half)
        h->addStretch(1);
    column->addWidget(box);
    column->addStretch(1);
    // The check box was ticked before its signal was connected, so the boxes are brought into line
    // with it here.
    idealCheckboxChanged();
}

// Looks a field up by its parameter key and returns null for an unknown key, so callers have to
// check. If two fields had the same key, the first would be returned.
QLineEdit *CalibrationWindow::standardField(const QString &key) const {
    for (const auto &fields : standardFields_)
        for (QLineEdit *field : fields)
            if (field->objectName() == key)
                return field;
    return nullptr;
}

// The fields and the saved sets matter only for modelled standards, so they are greyed out while
// ideal values are in use. What was typed stays and counts again when the box is unticked.
void CalibrationWindow::idealCheckboxChanged() {
    const bool modelled = !use_ideal_values->isChecked();
    for (QGroupBox *box :
         {cal_short_box, cal_open_box, cal_load_box, cal_through_box, cal_standard_save_box})
        box->setEnabled(modelled);
}

// Empty when the text gives no usable value, which lets the caller tell a bad entry from a typed
// zero.
std::optional<double> CalibrationWindow::getFloatValue(const QString &text) {
    return standard_field_value(text);
}

// Captures

void CalibrationWindow::capture(DatapointList Calibration::*set, bool s21, QLabel *label) {
    // Works on its own copy of the list on display, so later sweeps do not change the captured
    // set.
    DatapointList copy = s21 ? *bench_.state().s21() : *bench_.state().s11();
    // Counted before the list is moved into the calibration; afterwards `copy` no longer has a
    // dependable size.
    const size_t n = copy.size();
    bench_.state().calibration.modify([&](Calibration &c) { c.*set = std::move(copy); });
    label->setText(QStringLiteral("Data set (%1 points)").arg(n));
}

// These do the storing without any question and are what the assistant calls; the manualSave
// functions put the expert check in front. Only isolation takes S21 here, as it measures what
// reaches port 1.
void CalibrationWindow::saveShort() { capture(&Calibration::s11short, false, cal_short_label); }
void CalibrationWindow::saveOpen() { capture(&Calibration::s11open, false, cal_open_label); }
void CalibrationWindow::saveLoad() { capture(&Calibration::s11load, false, cal_load_label); }
void CalibrationWindow::saveIsolation() {
    capture(&Calibration::s21isolation, true, cal_isolation_label);
}
// The through's sweep also keeps its S11: port 2's load match, seen through the through.
void CalibrationWindow::saveThrough() {
    // Both lists come from one snapshot, so S11 and S21 belong to the same state of the sweep even
    // if new data arrives in between.
    const SweepSnapshotPtr shown = bench_.state().snapshot();
    DatapointList s11 = *shown->s11, s21 = *shown->s21;
    const size_t n = s21.size();
    bench_.state().calibration.modify([&](Calibration &c) {
        c.s21through = std::move(s21);
        c.s11through = std::move(s11);
    });
    cal_through_label->setText(QStringLiteral("Data set (%1 points)").arg(n));
}

void CalibrationWindow::manualSaveShort() {
    if (checkExpertUser())
        saveShort();
}
void CalibrationWindow::manualSaveOpen() {
    if (checkExpertUser())
        saveOpen();
}
void CalibrationWindow::manualSaveLoad() {
    if (checkExpertUser())
        saveLoad();
}
void CalibrationWindow::manualSaveIsolation() {
    if (checkExpertUser())
        saveIsolation();
}
void CalibrationWindow::manualSaveThrough() {
    if (checkExpertUser())
        saveThrough();
}

// Returns whether manual captures are allowed. A Yes is stored in the settings and the question
// does not come back; a refusal is not stored, so the next click asks again.
bool CalibrationWindow::checkExpertUser() {
    const QString key = QStringLiteral("ExpertCalibrationUser");
    if (bench_.settings().value(key, false).toBool())
        return true;
    QMessageBox box(
        QMessageBox::Question, QStringLiteral("Are you sure?"),
        QStringLiteral(
            "Use of the manual calibration buttons is non-intuitive, and primarily suited for "
            "users with very specialized needs. The buttons do not sweep for you, nor do they "
            "interact with the NanoVNA calibration.\n\n"
            "If you are trying to do a calibration of the NanoVNA, do so on the device itself "
            "instead. If you are trying to do a calibration with Vantrel, use the Calibration "
            "Assistant if possible.\n\n"
            "If you are certain you know what you are doing, click Yes."),
        QMessageBox::Yes | QMessageBox::Cancel, this);
    // Pressing Enter without reading must not unlock the manual buttons for good.
    box.setDefaultButton(QMessageBox::Cancel);
    if (runBox(box) != QMessageBox::Yes)
        return false;
    bench_.settings().setValue(key, true);
    // Writes the answer out at once instead of waiting for the settings' own delayed write.
    bench_.settings().sync();
    return true;
}

// Apply

void CalibrationWindow::configureStandards(Calibration &calibration) const {
    // Set before the early return below, so the choice counts for ideal standards as well.
    calibration.s21Correction =
        s21_response_check->isChecked() ? S21Correction::Response : S21Correction::Enhanced;
    const auto &models = standard_models();
    if (use_ideal_values->isChecked()) {
        for (const StandardModel &model : models)
            calibration.*(model.useIdeal) = true;
        return;
    }
    // Each standard is judged by itself: one unusable entry for the open makes only the open
    // ideal, while the other three keep their typed models.
    for (size_t s = 0; s < models.size(); ++s) {
        const StandardModel &model = models[s];
        std::vector<double> typed;
        bool valid = true;
        for (QLineEdit *field : standardFields_[s]) {
            const auto value = getFloatValue(field->text());
            valid = valid && value.has_value();
            // A bad field still adds a placeholder, so the positions match the model's parameters.
            // The zero is never used as a value, because `valid` is then false and the model is
            // not set.
            typed.push_back(value.value_or(0.0));
        }
        // Readable numbers may still be turned down by the model itself, and that leads to the
        // same fallback.
        if (valid)
            valid = set_standard_model(calibration, model, typed);
        if (!valid) {
            calibration.*(model.useIdeal) = true;
            logger.warning(
                QStringLiteral("Invalid data for \"%1\" calibration standard. Using ideal values.")
                    .arg(QLatin1String(model.name)));
        }
    }
}

// Compares the calibration with the raw S11 of the current sweep. Without problems it returns true
// and shows nothing; otherwise each problem is logged and the user decides.
bool CalibrationWindow::confirmFit() {
    const std::shared_ptr<const Calibration> current = bench_.state().calibration.snapshot();
    const DatapointList sweep = bench_.state().worker->rawLists().first;
    const QStringList problems = calibration_fit_problems(*current, sweep);
    if (problems.isEmpty())
        return true;
    for (const QString &problem : problems)
        logger.warning(problem);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Calibration does not fit"),
                    problems.join(QStringLiteral("\n\n")) +
                        QStringLiteral("\n\nApply the calibration anyway?"),
                    QMessageBox::Apply | QMessageBox::Cancel, this);
    // Enter goes ahead here, unlike in the expert question: the warning informs and does not
    // forbid.
    box.setDefaultButton(QMessageBox::Apply);
    return runBox(box) == QMessageBox::Apply;
}

// Returns true only when the corrections were computed and the display was brought up to date. The
// assistant depends on this to decide whether a reversed measurement may follow. The steps run
// from cheap refusals to lasting changes, so a running sweep or a declined warning leaves the
// calibration untouched.
bool CalibrationWindow::calculate() {
    if (bench_.sweepControls().sweepRunning()) {
        bench_.showError(QStringLiteral("Unable to apply calibration while a sweep is running. "
                                        "Please stop the sweep and try again."));
        return false;
    }
    if (!confirmFit())
        return false;
    // Standards and corrections are handled in one modify(), with the standards first, since the
    // corrections are computed from them.
    const auto [ok, message] = bench_.state().calibration.modify([this](Calibration &c) {
        configureStandards(c);
        return c.calculateCorrections();
    });
    // Taken after the modify(), so the labels below describe the new calibration.
    const std::shared_ptr<const Calibration> cal = bench_.state().calibration.snapshot();
    if (!ok) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Error applying calibration"), message,
                        QMessageBox::Ok, this);
        runBox(box);
        calibration_status_label->setText(QStringLiteral("Applying calibration failed."));
        bench_.showStatus(QStringLiteral("Applying calibration failed."), 8000);
        calibration_source_label->setText(cal->source);
        // Leaves before the re-correction, so the sweep on display is not touched by a failed
        // attempt.
        return false;
    }
    // The point count shown is that of the short's data set.
    calibration_status_label->setText(
        QStringLiteral("Application calibration (%1 points)").arg(cal->s11short.size()));
    calibration_source_label->setText(use_ideal_values->isChecked()
                                          ? cal->source
                                          : cal->source + QStringLiteral(" (Standards: Custom)"));
    reapplyToSweep();
    return true;
}

// Called when something that affects the correction has changed: a new calibration, interpolation,
// offset delay or port extension. It starts from the raw lists and not from the corrected ones, so
// calling it repeatedly does not apply a correction twice.
void CalibrationWindow::reapplyToSweep() {
    SweepWorker &worker = *bench_.state().worker;
    // Raw lists read and corrected lists published in one go: a segment the sweep thread
    // delivers meanwhile is either in both or in neither.
    bool done = false;
    bench_.state().recorrect([&] {
        if (worker.rawData11.empty())
            return std::pair<DatapointList, DatapointList>();
        done = true;
        return worker.applyCalibration(worker.rawData11, worker.rawData21);
    });
    // Without raw data nothing was corrected, so no update is announced.
    if (!done)
        return;
    // Four parameters from an earlier reversed measurement were computed with the previous
    // correction and would no longer match the sweep.
    bench_.forgetFourParameters();
    // Takes the same route to the display as data from a running sweep, including the pacing of
    // costly refreshes.
    Q_EMIT worker.signals.updated();
}

// Reset and offset delay

void CalibrationWindow::reset() {
    // The calibration is cleared before the sweep is published again, so that no later correction
    // can use the old terms. The notes are emptied too, as they belong to the calibration being
    // dropped.
    bench_.state().calibration.reset();
    for (QLabel *label :
         {cal_short_label, cal_open_label, cal_load_label, cal_isolation_label, cal_through_label})
        label->setText(QLatin1String(uncalibrated));
    calibration_status_label->setText(QStringLiteral("Device calibration"));
    calibration_source_label->setText(QStringLiteral("Device"));
    notes_textedit->clear();

    SweepWorker &worker = *bench_.state().worker;
    // Still the worker's sweep: a continuous sweep that replaces one segment at a time goes
    // on from the uncorrected lists, never bringing the old correction back elsewhere.
    bool done = false;
    bench_.state().recorrect([&] {
        if (worker.rawData11.empty())
            return std::pair<DatapointList, DatapointList>();
        done = true;
        // Copies of the raw lists take the place of the corrected ones; the worker keeps its own
        // for the next calibration.
        return std::make_pair(worker.rawData11, worker.rawData21);
    });
    if (!done)
        return;
    bench_.forgetFourParameters();
    Q_EMIT worker.signals.updated();
}

void CalibrationWindow::measureReversed() { reversal_->start(); }

void CalibrationWindow::setOffsetDelay(double picoseconds) {
    // Stored in the worker before the re-correction, which has to see the new delay. Each change
    // of the spin box comes through here, so the curves follow the value while it is being
    // adjusted.
    bench_.state().worker->offsetDelay = offset_delay_seconds(picoseconds);
    reapplyToSweep();
}
