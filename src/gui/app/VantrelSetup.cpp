// SPDX-License-Identifier: GPL-3.0-or-later
// The bench set-up: what the window keeps across restarts and writes and reads as a set-up
// file (the sweep, the port, the markers, the chart choices, the limit lines, the calibration).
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
// Carries the bench state between the widgets and a Setup. currentSetup() gathers it for
// storeSetup(), which writes the settings, and for saveSetupTo(), which writes a file;
// applySetup() puts it back for restoreSetup() and loadSetupFrom(). The calibration path stays
// outside that pair: saveSetupTo() adds it and loadSetupFrom() acts on it. Problems come back as
// text, with an empty result for none, and the two dialog methods show that text to the user.
const vlog::Logger logger("Vantrel.Vantrel");
const QString kSetupFilter = QStringLiteral("Set-up files (*.vsetup *.json);;All files (*.*)");
} // namespace

// Reads the fields as they stand, with the sweep texts unparsed, so a half-typed start frequency
// is kept as typed. calibrationFile is left unset for the caller to decide.
Setup Vantrel::currentSetup() const {
    Setup s;
    s.start = sweepPanel->sweepStartInput->text();
    s.stop = sweepPanel->sweepEndInput->text();
    s.segments = sweepPanel->sweepCountInput->text();
    s.pointsPerSegment = sweepSettingsWindow->pointsPerSegmentInput->value();
    s.logSweep = sweepSettingsWindow->logSweepCheckBox->isChecked();
    s.averaging = sweepSettingsWindow->averagedSweepRadioButton->isChecked();
    s.averages = sweepSettingsWindow->averages->text();
    s.discard = sweepSettingsWindow->truncates->text();
    s.port = connectionPanel->serialPortInput->currentText();
    std::vector<SetupMarker> list;
    for (const Marker *m : markers) {
        SetupMarker sm;
        // A negative frequency is written as 0, which applyMarkers() turns back into an empty
        // field.
        sm.frequencyHz = std::max<int64_t>(0, m->frequency);
        // References are kept as positions counted from 1, with 0 for none: a delta to the first
        // marker gives 1. A reference outside the list makes indexOf() return -1, which also ends
        // as 0.
        sm.deltaTo = m->delta() ? int(markers.indexOf(m->delta())) + 1 : 0;
        sm.search = m->search;
        list.push_back(sm);
    }
    s.markers = list;
    // The six cells go in row by row, so row 1, column 2 (both from 0) is entry 5. applySetup()
    // unpacks them in the same order.
    QStringList charts;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            charts << displaySetupWindow->chart_selectors[r][c]->currentText();
    s.charts = charts;
    s.limits = limitLines;
    std::vector<bool> visible;
    for (const MemoryRow &row : memoryRows())
        visible.push_back(row.visible);
    s.memoriesVisible = visible;
    return s;
}

// Applies just the fields the set-up holds and carries on past a value it cannot use, adding a
// note for it. The calibration file is left to loadSetupFrom().
QStringList Vantrel::applySetup(const Setup &s) {
    QStringList notes;
    if (s.start)
        sweepPanel->sweepStartInput->setText(*s.start);
    if (s.stop)
        sweepPanel->sweepEndInput->setText(*s.stop);
    // Runs once both ends are in, so centre and span are not worked out from one new and one old
    // end.
    if (s.start || s.stop)
        sweepPanel->updateCenterSpan();
    if (s.segments)
        sweepPanel->sweepCountInput->setText(*s.segments);
    SweepSettingsWindow *w = sweepSettingsWindow;
    if (s.pointsPerSegment) {
        // QSpinBox::setValue() would silently clamp to the nearest limit, so the range is tested
        // first and the caller gets a note instead.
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
    // The two counts are entered before the mode, because switching to averaged sweeps fires a
    // handler that passes them on.
    if (s.averages)
        w->averages->setText(*s.averages);
    if (s.discard)
        w->truncates->setText(*s.discard);
    if (s.averaging) {
        // Turning averaging off selects single sweeps only from averaged mode, so a window in
        // continuous mode stays there.
        if (*s.averaging)
            w->averagedSweepRadioButton->setChecked(true);
        else if (w->averagedSweepRadioButton->isChecked())
            w->singleSweepRadioButton->setChecked(true);
    }
    // Called whatever was set, since a radio button that is already checked emits nothing when
    // checked again and new counts would not be passed on.
    w->updateAveraging();
    if (s.port && !s.port->isEmpty())
        connectionPanel->serialPortInput->setEditText(*s.port);
    if (s.markers)
        notes << applyMarkers(*s.markers);
    if (s.charts) {
        for (int i = 0; i < 6; ++i) {
            // Entry 4 belongs to row 1, column 1, which the note counts from one as cell 2 2. The
            // list must hold at least six names for at(i).
            QComboBox *box = displaySetupWindow->chart_selectors[i / 3][i % 3];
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
    // A list that is present but empty replaces the lines too; only an absent one leaves them
    // alone.
    if (s.limits)
        setLimitLines(*s.limits);
    // Memories live in the session; a set-up gives those kept now their visibility.
    if (s.memoriesVisible)
        for (size_t i = 0; i < s.memoriesVisible->size() && int(i) < memoryRows().size(); ++i)
            setMemoryVisible(int(i), (*s.memoriesVisible)[i]);
    return notes;
}

// Adds markers until there are enough or maxMarkers is reached, then fills them by position. It
// removes none: with two entries and three markers, the third keeps its frequency.
QStringList Vantrel::applyMarkers(const std::vector<SetupMarker> &list) {
    QStringList notes;
    // The loop relies on addMarker() making the markers list longer.
    while (markers.size() < int(list.size()) && markers.size() < maxMarkers)
        displaySetupWindow->addMarker();
    if (int(list.size()) > markers.size())
        notes << QStringLiteral("Only %1 markers were set.").arg(markers.size());
    for (size_t i = 0; i < list.size() && int(i) < markers.size(); ++i) {
        Marker *m = markers.at(int(i));
        const SetupMarker &sm = list[i];
        m->search = sm.search;
        const QString text = sm.frequencyHz > 0 ? QString::number(sm.frequencyHz) : QString();
        m->setFrequency(text);
        m->frequencyInput->setText(text);
    }
    // References wait for a second pass, so a delta to a later marker is set when that marker
    // already has its new frequency.
    for (size_t i = 0; i < list.size() && int(i) < markers.size(); ++i) {
        const int to = list[i].deltaTo;
        // Number 1 is index 0. A 0, or a number beyond the list such as 3 with two markers, clears
        // the reference.
        markers.at(int(i))->setDeltaReference(to >= 1 && to <= markers.size() ? markers.at(to - 1)
                                                                              : nullptr);
    }
    dataUpdated();
    return notes;
}

// The member keeps the lines for currentSetup() to save, while charts that are not a
// FrequencyChart are passed over.
void Vantrel::setLimitLines(const LimitSegments &segments) {
    limitLines = segments;
    for (Chart *c : qAsConst(chartBoard->subscribing_charts))
        if (auto *f = qobject_cast<FrequencyChart *>(c))
            f->setLimits(segments);
}

void Vantrel::storeSetup() {
    Setup s = currentSetup();
    // The calibration in use is the calibration window's own (CalibrationFile).
    s.calibrationFile.reset();
    // A count the program chose for a while (the demo's) is not the user's.
    if (!sweepPanel->storeSegmentCount)
        s.segments = settings.value(QStringLiteral("Segments"), QStringLiteral("1")).toString();
    store_setup(settings, s);
}

// Problems go to the log, not to a dialog, and stored data that cannot be read leaves the widgets
// as they were.
void Vantrel::restoreSetup() {
    const SetupRead read = stored_setup(settings);
    if (!read.error.isEmpty()) {
        logger.warning(QStringLiteral("Stored set-up not used: %1").arg(read.error));
        return;
    }
    for (const QString &note : applySetup(read.setup))
        logger.warning(QStringLiteral("Stored set-up: %1").arg(note));
}

QString Vantrel::saveSetupTo(const QString &path) {
    Setup s = currentSetup();
    const QString calibration = settings.value(QStringLiteral("CalibrationFile")).toString();
    // A remembered path goes into the file only while a calculated calibration is in use.
    if (!calibration.isEmpty() && state.calibration.snapshot()->isCalculated)
        s.calibrationFile = calibration;
    const QString reason = write_setup_file(path, s);
    if (reason.isEmpty())
        return QString();
    return QStringLiteral("Could not save the set-up to %1\n%2").arg(path, reason);
}

// The read must succeed before a widget is touched, which is why the message can say that nothing
// was changed. loadSetupFile() knows that message by its opening words, so the two texts must
// change together.
QStringList Vantrel::loadSetupFrom(const QString &path) {
    const SetupRead read = read_setup_file(path);
    if (!read.error.isEmpty())
        return {QStringLiteral("Could not load the set-up %1\n%2 Nothing was changed.")
                    .arg(path, read.error)};
    QStringList notes = read.notes;
    notes += applySetup(read.setup);
    // A missing calibration file costs only the calibration; the fields applied above stay.
    if (read.setup.calibrationFile && !read.setup.calibrationFile->isEmpty()) {
        const QString cal = *read.setup.calibrationFile;
        if (!QFile::exists(cal))
            notes << QStringLiteral("The calibration file %1 named in the set-up is missing: no "
                                    "calibration was loaded.")
                         .arg(cal);
        else
            static_cast<CalibrationWindow *>(calibrationWindow)->loadCalibrationFrom(cal, false);
    }
    return notes;
}

void Vantrel::saveSetupFile() {
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Save set-up"), QString(), kSetupFilter);
    if (path.isEmpty())
        return;
    const QString error = saveSetupTo(path);
    if (!error.isEmpty())
        showError(error, {path});
}

void Vantrel::loadSetupFile() {
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Load set-up"), QString(), kSetupFilter);
    if (path.isEmpty())
        return;
    const QStringList notes = loadSetupFrom(path);
    if (!notes.isEmpty()) {
        // Holds the path only around the presenter call, so that later warnings do not inherit it.
        errorPaths = QStringList{path};
        // A file that could not be read names itself; notes of a partial load get its name.
        const QString text = notes.first().startsWith(QLatin1String("Could not load"))
                                 ? notes.join(QLatin1Char('\n'))
                                 : path + QStringLiteral(":\n") + notes.join(QLatin1Char('\n'));
        warningPresenter(QStringLiteral("Set-up not fully loaded"), text);
        errorPaths.clear();
    }
}
