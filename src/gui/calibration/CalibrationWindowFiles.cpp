// SPDX-License-Identifier: GPL-3.0-or-later
// Calibration files and the named sets of standard parameters in the settings store.
#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/StandardUnits.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/markers/Inputs.h"
#include "gui/widgets/WrappedText.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>

#include <algorithm>
#include <map>
#include <new>

namespace {

const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

const QString kFilter = QStringLiteral("Calibration Files (*.cal);;All files (*.*)");
const QString kStandardsKey = QStringLiteral("CalibrationStandards");
const QString kNameKey = QStringLiteral("Name");

// The notes editor's text as notes, one per line; an empty editor holds none and a final line
// break adds no empty note.
QStringList notes_of(QString text) {
    // Only one trailing break is cut: "a\nb\n" gives the notes "a" and "b", while "a\n\n" still
    // ends in an empty note.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Splitting an empty string would yield a list holding one empty string, so an editor without
    // text has to return before the split.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

// Every settings key of a standard set besides its name, in field order.
QStringList parameter_keys() {
    QStringList keys;
    for (const StandardModel &model : standard_models())
        for (const StandardParameter &p : model.parameters)
            keys << QLatin1String(p.key);
    return keys;
}

using StandardSet = std::map<QString, QVariant>;

} // namespace

void CalibrationWindow::installFileDialogs() {
    chooseFileToLoad = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Load calibration"), QString(),
                                            kFilter);
    };
    // A dialog object is used because it can carry a default suffix: a name typed as "board" comes
    // back as "board.cal". Cancelling returns an empty string, on which saveCalibration() stops.
    chooseFileToSave = [this] {
        QFileDialog dialog(this, QStringLiteral("Save calibration"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("cal"));
        dialog.setNameFilter(kFilter);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    };
    // runBox is looked up when the question is asked, not when this lambda is installed, so a
    // runBox replaced later still receives the box. An answer other than Yes counts as no.
    askSweepToRange = [this](const QString &text) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Sweep the calibrated range?"), text,
                        QMessageBox::Yes | QMessageBox::No, this);
        return runBox(box) == QMessageBox::Yes;
    };
    askStandardName = [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(
            this, QStringLiteral("Calibration standard name"),
            QStringLiteral("Enter name to save as"), QLineEdit::Normal, QString(), &ok);
        // Confirming with an empty name gives the same result as cancelling, and
        // saveCalibrationStandard() then stores nothing.
        return ok ? name : QString();
    };
}

// Calibration files

void CalibrationWindow::loadCalibration() {
    const QString path = chooseFileToLoad();
    if (!path.isEmpty())
        loadCalibrationFrom(path);
}

// Reads the file into the shared calibration, then brings the window in line with it: labels,
// standard models, calculation, notes, remembered path and finally the range offer. Running out of
// memory, or data without a valid one-port set, ends it before the labels are touched.
void CalibrationWindow::loadCalibrationFrom(const QString &path, bool offerSweepRange) {
    CalibrationLoadReport report;
    try {
        // A copy is changed and only then published: a failure keeps the calibration in use.
        report = bench_.state().calibration.modify(
            [&](Calibration &c) { return c.loadCalibration(path); });
    } catch (const std::bad_alloc &) {
        bench_.showError(QStringLiteral("Could not load %1\nNot enough memory to hold its data: "
                                        "the calibration in use is kept.")
                             .arg(path),
                         {path});
        return;
    }
    // An incomplete read is only reported. Loading goes on with what was read, and the one-port
    // check below decides whether that is enough.
    if (!report.clean()) {
        logger.warning(report.warningText());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Calibration file not fully read"),
                        QString(), QMessageBox::Ok, this);
        wrapped_text::set_text(box, report.warningText(), {path});
        runBox(box);
    }
    // Holding this snapshot keeps the labels, models and notes below on one state of the
    // calibration, even if calculate() publishes another in between.
    const std::shared_ptr<const Calibration> cal = bench_.state().calibration.snapshot();
    if (!cal->isValid1Port())
        return;
    const auto loaded = [](const DatapointList &set) {
        return QStringLiteral("Loaded (%1)").arg(set.size());
    };
    cal_short_label->setText(loaded(cal->s11short));
    cal_open_label->setText(loaded(cal->s11open));
    cal_load_label->setText(loaded(cal->s11load));
    if (cal->isValid2Port()) {
        cal_through_label->setText(loaded(cal->s21through));
        cal_isolation_label->setText(loaded(cal->s21isolation));
    }
    // Has to come before calculate(), which works with the standards shown in the window; the
    // other way round, the file's data would be computed with the models left from before.
    if (cal->modelsFromFile)
        showFileModels(*cal);
    calculate();
    notes_textedit->clear();
    for (const QString &note : cal->notes)
        notes_textedit->appendPlainText(note);
    // The same key is written after a successful save, so it names the calibration file last
    // loaded or saved. A file without a valid one-port set never gets here.
    bench_.settings().setValue(QStringLiteral("CalibrationFile"), path);
    if (offerSweepRange)
        offerCalibrationRange();
}

// Takes the range from the short's data set, whose first and last points are used as start and
// stop, so the set has to be in frequency order. Fewer than two points span no range and give
// false, as do a sweep that already matches and a declined question.
bool CalibrationWindow::offerCalibrationRange() {
    const std::shared_ptr<const Calibration> cal = bench_.state().calibration.snapshot();
    const DatapointList &points = cal->s11short;
    if (points.size() < 2)
        return false;
    const int64_t start = points.front().freq, stop = points.back().freq;
    // The lower bound of 2 also keeps the division below from dividing by zero.
    const int perSegment = std::max(2, bench_.state().worker->pointsPerSegment.load());
    // Rounds up so that the sweep has at least as many points as the calibration. With 101 points
    // per segment, 202 points give (202 + 100) / 101 = 2 segments and 203 points give 3.
    const int segments = int((points.size() + size_t(perSegment) - 1) / size_t(perSegment));
    // Nothing to offer when the sweep already covers that range.
    SweepControls &controls = bench_.sweepControls();
    // Start and stop are compared as parsed numbers, so the way a frequency is written does not
    // matter. The segment count is compared as text, with surrounding spaces ignored.
    if (parseFrequency(controls.startText()) == start &&
        parseFrequency(controls.stopText()) == stop &&
        controls.segmentsText().trimmed() == QString::number(segments))
        return false;
    const QString text = QStringLiteral("The calibration covers %1 to %2 in %3 points. Set the "
                                        "sweep to that range (%4 segments)?")
                             .arg(format_frequency(double(start)), format_frequency(double(stop)))
                             .arg(points.size())
                             .arg(segments);
    if (!askSweepToRange(text))
        return false;
    // Passes the whole integer frequencies rather than the formatted text of the question, so the
    // sweep gets the exact end points.
    controls.enterRange(QString::number(start), QString::number(stop), QString::number(segments));
    return true;
}

// One checkbox stands for all standards, so it is ticked only if each model in the file is ideal;
// the parameter fields then keep their text. Otherwise every field is filled, including those of
// standards that are ideal on their own.
void CalibrationWindow::showFileModels(const Calibration &calibration) {
    s21_response_check->setChecked(calibration.s21Correction == S21Correction::Response);
    const auto &models = standard_models();
    bool allIdeal = true;
    for (const StandardModel &model : models)
        allIdeal = allIdeal && calibration.*(model.useIdeal);
    use_ideal_values->setChecked(allIdeal);
    if (allIdeal)
        return;
    // s and k index standardFields_ in parallel with standard_models() and its parameters. A field
    // built in a different order would silently receive another parameter's value.
    for (size_t s = 0; s < models.size(); ++s) {
        const bool ideal = calibration.*(models[s].useIdeal);
        for (size_t k = 0; k < models[s].parameters.size(); ++k) {
            // The calibration holds SI values and the field shows them scaled: with a unitsPerSI
            // of 1e12, a stored 2e-12 appears as 2.
            const StandardParameter &p = models[s].parameters[k];
            // An ideal standard beside modelled ones: zeros model it exactly (-1, +1 with
            // no capacitance, 0 for a 50 ohm load needs R = 50).
            double typed = ideal ? 0.0 : calibration.*(p.target) * p.unitsPerSI;
            if (ideal && p.target == &Calibration::loadR)
                typed = 50.0;
            standardFields_[s][k]->setText(plain_decimal_text(typed));
        }
    }
}

// The state is checked before the dialog opens, so no file name is asked for in vain.
// saveCalibrationTo() does not repeat the check.
void CalibrationWindow::saveCalibration() {
    if (!bench_.state().calibration.snapshot()->isCalculated) {
        bench_.showError(QStringLiteral("Cannot save an unapplied calibration state."));
        return;
    }
    const QString path = chooseFileToSave();
    if (path.isEmpty()) {
        logger.debug(QStringLiteral("No file name selected."));
        return;
    }
    saveCalibrationTo(path);
}

// The notes are put into the shared calibration first, because the snapshot written to the file is
// taken afterwards. They stay there even when writing fails, whereas the remembered path changes
// only on success.
void CalibrationWindow::saveCalibrationTo(const QString &path) {
    const QStringList notes = notes_of(notes_textedit->toPlainText());
    bench_.state().calibration.modify([&](Calibration &c) { c.notes = notes; });
    QString reason;
    if (bench_.state().calibration.snapshot()->saveCalibration(path, &reason)) {
        bench_.settings().setValue(QStringLiteral("CalibrationFile"), path);
        return;
    }
    logger.error(QStringLiteral("Calibration save failed!"));
    bench_.showError(QStringLiteral("Calibration save failed."));
}

// Saved standard sets

void CalibrationWindow::listCalibrationStandards() {
    cal_standard_save_selector->clear();
    const int n = bench_.settings().beginReadArray(kStandardsKey);
    for (int i = 0; i < n; ++i) {
        bench_.settings().setArrayIndex(i);
        cal_standard_save_selector->addItem(
            bench_.settings().value(kNameKey, QStringLiteral("INVALID NAME")).toString(), i);
    }
    bench_.settings().endArray();
    cal_standard_save_selector->addItem(QStringLiteral("New"), -1);
    cal_standard_save_selector->setCurrentIndex(cal_standard_save_selector->count() - 1);
}

// Overwrites the selected set, or appends one when "New" is selected. The texts are stored as
// typed, without being parsed.
void CalibrationWindow::saveCalibrationStandard() {
    QSettings &settings = bench_.settings();
    // Opened only to learn the number of stored sets, and closed at once so that the early return
    // below leaves no array open.
    const int n = settings.beginReadArray(kStandardsKey);
    settings.endArray();
    int index = cal_standard_save_selector->currentData().toInt();
    QString name;
    if (index == -1) {
        name = askStandardName();
        if (name.isEmpty())
            return;
        // Indexes start at 0, so with three stored sets the new one goes to index 3.
        index = n;
    } else {
        // Overwriting keeps the stored name; only the parameters are replaced.
        settings.beginReadArray(kStandardsKey);
        settings.setArrayIndex(index);
        name = settings.value(kNameKey, cal_standard_save_selector->currentText()).toString();
        settings.endArray();
    }
    // The size is given explicitly because QSettings would otherwise derive it from the highest
    // index written. Overwriting index 1 of 3 sets gives max(3, 2) = 3, so the last set stays
    // listed; appending gives max(3, 4) = 4.
    settings.beginWriteArray(kStandardsKey, std::max(n, index + 1));
    settings.setArrayIndex(index);
    settings.setValue(kNameKey, name);
    for (const QString &key : parameter_keys())
        settings.setValue(key, standardField(key)->text());
    settings.endArray();
    settings.sync();
    listCalibrationStandards();
    cal_standard_save_selector->setCurrentIndex(cal_standard_save_selector->findText(name));
}

// Fills the parameter fields from the selected set and does not itself recalculate. A key the set
// does not hold gets the parameter's default text, so no value from the previously shown set
// remains.
void CalibrationWindow::loadCalibrationStandard() {
    const int index = cal_standard_save_selector->currentData().toInt();
    if (index == -1)
        return;
    QSettings &settings = bench_.settings();
    settings.beginReadArray(kStandardsKey);
    settings.setArrayIndex(index);
    for (const StandardModel &model : standard_models())
        for (const StandardParameter &p : model.parameters)
            standardField(QLatin1String(p.key))
                ->setText(
                    settings.value(QLatin1String(p.key), QLatin1String(p.defaultText)).toString());
    settings.endArray();
}

// Array entries are numbered without gaps, so the remaining sets are read into memory and written
// back renumbered. Deleting index 1 of A, B, C leaves A at 0 and C at 1.
void CalibrationWindow::deleteCalibrationStandard() {
    const int index = cal_standard_save_selector->currentData().toInt();
    if (index == -1)
        return;
    QSettings &settings = bench_.settings();
    const int n = settings.beginReadArray(kStandardsKey);
    std::vector<StandardSet> kept;
    for (int i = 0; i < n; ++i) {
        if (i == index)
            continue;
        settings.setArrayIndex(i);
        StandardSet set;
        // Copies whatever keys the entry has, the name included, so values outside the known
        // parameters survive the renumbering.
        for (const QString &key : settings.childKeys())
            set[key] = settings.value(key);
        kept.push_back(std::move(set));
    }
    settings.endArray();
    // For the only set, a stored size of 0 is enough: the next read finds no entries and the
    // selector shows just "New".
    if (n == 1) {
        settings.beginWriteArray(kStandardsKey, 0);
        settings.endArray();
    } else {
        // Clears the whole array first; otherwise the entry with the highest old index would
        // remain in the store beyond the new, smaller size.
        settings.remove(kStandardsKey);
        settings.beginWriteArray(kStandardsKey, int(kept.size()));
        for (size_t i = 0; i < kept.size(); ++i) {
            settings.setArrayIndex(int(i));
            for (const auto &[key, value] : kept[i])
                settings.setValue(key, value);
        }
        settings.endArray();
    }
    settings.sync();
    listCalibrationStandards();
}
