// SPDX-License-Identifier: GPL-3.0-or-later
// The bench set-up: what the window keeps across restarts and writes and reads as a set-up
// file (the sweep, the port, the markers, the chart choices, the limit lines, the calibration).
#include "gui/app/BenchSetup.h"
#include "core/app/Setup.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/widgets/WrappedText.h"
#include "gui/windows/DisplaySettingsWindow.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// Copies state between the window's widgets and a Setup value, in both directions. currentSetup
// reads the widgets; applySetup writes back the fields that are present and collects notes for the
// user. storeSetup and restoreSetup pass the value through the settings, saveSetupTo and
// loadSetupFrom through a file, and the two dialog methods wrap the latter pair. The calibration
// path stands apart: currentSetup does not fill it in, so the file methods handle it themselves.
const vlog::Logger logger("Vantrel.Vantrel");
const QString kSetupFilter = QStringLiteral("Set-up files (*.vsetup *.json);;All files (*.*)");
} // namespace

BenchSetup::BenchSetup(Vantrel &window)
    : QObject(&window)
    , window_(window) {}

Setup BenchSetup::currentSetup() const {
    Setup s;
    s.start = window_.sweepPanel->sweepStartInput->text();
    s.stop = window_.sweepPanel->sweepEndInput->text();
    s.segments = window_.sweepPanel->sweepCountInput->text();
    s.pointsPerSegment = window_.sweepSettingsWindow->pointsPerSegmentInput->value();
    s.logSweep = window_.sweepSettingsWindow->logSweepCheckBox->isChecked();
    s.averaging = window_.sweepSettingsWindow->averagedSweepRadioButton->isChecked();
    s.averages = window_.sweepSettingsWindow->averages->text();
    s.discard = window_.sweepSettingsWindow->truncates->text();
    s.port = window_.connectionPanel->serialPortInput->currentText();
    std::vector<SetupMarker> list;
    for (const Marker *m : window_.markers) {
        SetupMarker sm;
        // A negative frequency is stored as 0, which applyMarkers turns into an empty input.
        sm.frequencyHz = std::max<int64_t>(0, m->frequency);
        // References are stored as positions counted from 1, with 0 for none: a reference to the
        // first marker is stored as 1, and applyMarkers maps it back to index 0.
        sm.deltaTo = m->delta() ? int(window_.markers.indexOf(m->delta())) + 1 : 0;
        sm.search = m->search;
        list.push_back(sm);
    }
    s.markers = list;
    QStringList charts;
    // Row by row, so the cell in row r and column c is at index 3 * r + c. applySetup relies on
    // the same order.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            charts << window_.displaySetupWindow->chart_selectors[r][c]->currentText();
    s.charts = charts;
    s.limits = window_.limitLines;
    std::vector<bool> visible;
    // Visibility is kept by position: applySetup pairs entry i with memory row i and stops at the
    // end of the shorter list.
    for (const Vantrel::MemoryRow &row : window_.memoryRows())
        visible.push_back(row.visible);
    s.memoriesVisible = visible;
    return s;
}

// An absent field leaves its widget alone, so a partial set-up is valid. Points per segment and
// chart names are checked against their widgets first; a rejected value leaves the old one in
// place and adds a note, and the remaining fields are still applied.
QStringList BenchSetup::applySetup(const Setup &s) {
    QStringList notes;
    if (s.start)
        window_.sweepPanel->sweepStartInput->setText(*s.start);
    if (s.stop)
        window_.sweepPanel->sweepEndInput->setText(*s.stop);
    // Called once after both ends are written, so that with two new ends the centre and span are
    // not worked out from one new and one old value.
    if (s.start || s.stop)
        window_.sweepPanel->updateCenterSpan();
    if (s.segments)
        window_.sweepPanel->sweepCountInput->setText(*s.segments);
    SweepSettingsWindow *w = window_.sweepSettingsWindow;
    if (s.pointsPerSegment) {
        // setValue would silently clamp the number to the nearest limit, so the range is tested
        // here and the user is told.
        if (*s.pointsPerSegment < w->pointsPerSegmentInput->minimum() ||
            *s.pointsPerSegment > w->pointsPerSegmentInput->maximum())
            notes << QStringLiteral("Points per segment %1 is outside %2 to %3: not changed.")
                         .arg(*s.pointsPerSegment)
                         .arg(w->pointsPerSegmentInput->minimum())
                         .arg(w->pointsPerSegmentInput->maximum());
        else
            w->pointsPerSegmentInput->setValue(*s.pointsPerSegment);
    }
    if (s.logSweep)
        w->logSweepCheckBox->setChecked(*s.logSweep);
    if (s.averages)
        w->averages->setText(*s.averages);
    if (s.discard)
        w->truncates->setText(*s.discard);
    if (s.averaging) {
        // False only means "not averaged": if another mode is already selected, it stays. Single
        // sweep is chosen just to move away from the averaged mode.
        if (*s.averaging)
            w->averagedSweepRadioButton->setChecked(true);
        else if (w->averagedSweepRadioButton->isChecked())
            w->singleSweepRadioButton->setChecked(true);
    }
    // Has to follow the averages, the discard count and the mode, so that it works with their
    // final values.
    w->updateAveraging();
    if (s.port && !s.port->isEmpty())
        window_.connectionPanel->serialPortInput->setEditText(*s.port);
    if (s.markers)
        notes << applyMarkers(*s.markers);
    if (s.charts) {
        // The list must hold six names. Index 4 gives row 1, column 1, which the note shows to the
        // user as cell 2 2.
        for (int i = 0; i < 6; ++i) {
            QComboBox *box = window_.displaySetupWindow->chart_selectors[i / 3][i % 3];
            const QString &name = s.charts->at(i);
            if (box->findText(name) < 0)
                notes << QStringLiteral("There is no chart \"%1\": cell %2 %3 is unchanged.")
                             .arg(name)
                             .arg(i / 3 + 1)
                             .arg(i % 3 + 1);
            else
                box->setCurrentText(name);
        }
    }
    if (s.limits)
        window_.setLimitLines(*s.limits);
    // Memories live in the session; a set-up gives those kept now their visibility.
    if (s.memoriesVisible)
        for (size_t i = 0; i < s.memoriesVisible->size() && int(i) < window_.memoryRows().size();
             ++i)
            window_.setMemoryVisible(int(i), (*s.memoriesVisible)[i]);
    return notes;
}

// Adds markers when the list is longer than the window's, up to Vantrel::maxMarkers, and removes
// none: markers beyond the list keep their values. References are set in a second pass, when the
// listed markers have their frequencies, since a marker may refer to one further down the list.
QStringList BenchSetup::applyMarkers(const std::vector<SetupMarker> &list) {
    QStringList notes;
    while (window_.markers.size() < int(list.size()) &&
           window_.markers.size() < Vantrel::maxMarkers)
        window_.displaySetupWindow->addMarker();
    if (int(list.size()) > window_.markers.size())
        notes << QStringLiteral("Only %1 window_.markers were set.").arg(window_.markers.size());
    for (size_t i = 0; i < list.size() && int(i) < window_.markers.size(); ++i) {
        Marker *m = window_.markers.at(int(i));
        const SetupMarker &sm = list[i];
        m->search = sm.search;
        // 0 stands for a marker without a frequency and becomes an empty text, not "0".
        const QString text = sm.frequencyHz > 0 ? QString::number(sm.frequencyHz) : QString();
        m->setFrequency(text);
        m->frequencyInput->setText(text);
    }
    for (size_t i = 0; i < list.size() && int(i) < window_.markers.size(); ++i) {
        // Both 0 and a position past the last marker clear the reference. With four markers, 4
        // selects index 3 and 5 gives nullptr.
        const int to = list[i].deltaTo;
        window_.markers.at(int(i))->setDeltaReference(
            to >= 1 && to <= window_.markers.size() ? window_.markers.at(to - 1) : nullptr);
    }
    window_.dataUpdated();
    return notes;
}

// Changes the copy and not the widgets. While storeSegmentCount is false, the count already in the
// settings, or "1" if there is none, is written back in place of the one shown.
void BenchSetup::storeSetup() {
    Setup s = currentSetup();
    // The calibration in use is the calibration window's own (CalibrationFile).
    s.calibrationFile.reset();
    // A count the program chose for a while (the demo's) is not the user's.
    if (!window_.sweepPanel->storeSegmentCount)
        s.segments =
            window_.settings.value(QStringLiteral("Segments"), QStringLiteral("1")).toString();
    store_setup(window_.settings, s);
}

void BenchSetup::restoreSetup() {
    const SetupRead read = stored_setup(window_.settings);
    // A stored set-up that cannot be read is dropped as a whole before any widget is touched.
    // Notes on single values go to the log only, without a dialog.
    if (!read.error.isEmpty()) {
        logger.warning(QStringLiteral("Stored set-up not used: %1").arg(read.error));
        return;
    }
    for (const QString &note : applySetup(read.setup))
        logger.warning(QStringLiteral("Stored set-up: %1").arg(note));
}

QString BenchSetup::saveSetupTo(const QString &path) {
    Setup s = currentSetup();
    const QString calibration =
        window_.settings.value(QStringLiteral("CalibrationFile")).toString();
    // Both are needed: a path in the settings and a calculated calibration. Otherwise the file
    // names no calibration.
    if (!calibration.isEmpty() && window_.state.calibration.snapshot()->isCalculated)
        s.calibrationFile = calibration;
    const QString reason = write_setup_file(path, s);
    if (reason.isEmpty())
        return QString();
    return QStringLiteral("Could not save the set-up to %1\n%2").arg(path, reason);
}

QStringList BenchSetup::loadSetupFrom(const QString &path) {
    const SetupRead read = read_setup_file(path);
    // Returning before applySetup is what makes "Nothing was changed" true.
    if (!read.error.isEmpty())
        return {QStringLiteral("Could not load the set-up %1\n%2 Nothing was changed.")
                    .arg(path, read.error)};
    QStringList notes = read.notes;
    notes += applySetup(read.setup);
    // Comes after applySetup, so a missing calibration file only adds a note and the rest of the
    // set-up stays applied.
    if (read.setup.calibrationFile && !read.setup.calibrationFile->isEmpty()) {
        const QString cal = *read.setup.calibrationFile;
        if (!QFile::exists(cal))
            notes << QStringLiteral("The calibration file %1 named in the set-up is missing: no "
                                    "calibration was loaded.")
                         .arg(cal);
        else
            static_cast<CalibrationWindow *>(window_.calibrationWindow)
                ->loadCalibrationFrom(cal, false);
    }
    return notes;
}

void BenchSetup::saveSetupFile() {
    const QString path = QFileDialog::getSaveFileName(&window_, QStringLiteral("Save set-up"),
                                                      QString(), kSetupFilter);
    // The path is empty when the user cancels the dialog.
    if (path.isEmpty())
        return;
    const QString error = saveSetupTo(path);
    if (!error.isEmpty())
        window_.showError(error, {path});
}

void BenchSetup::loadSetupFile() {
    const QString path = QFileDialog::getOpenFileName(&window_, QStringLiteral("Load set-up"),
                                                      QString(), kSetupFilter);
    if (path.isEmpty())
        return;
    const QStringList notes = loadSetupFrom(path);
    if (!notes.isEmpty()) {
        // Set only around the warningPresenter call and cleared right after it, so the path
        // belongs to this one message.
        window_.errorPaths = QStringList{path};
        // A file that could not be read names itself; notes of a partial load get its name.
        const QString text = notes.first().startsWith(QLatin1String("Could not load"))
                                 ? notes.join(QLatin1Char('\n'))
                                 : path + QStringLiteral(":\n") + notes.join(QLatin1Char('\n'));
        window_.warningPresenter(QStringLiteral("Set-up not fully loaded"), text);
        window_.errorPaths.clear();
    }
}
