// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/WindowInstrument.h"

#include "core/rf/RFTools.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/windows/SweepSettingsWindow.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

// Drives the main window through its own widgets: setters write the fields and radio buttons, and
// getters read them back, so typed and remote changes share one state. Text put in by setText()
// does not count as typing, so several setters follow it with the update that typing would have
// caused. The object keeps a reference to the window, which must outlive it. Marker numbers count
// from 1.
WindowInstrument::WindowInstrument(Vantrel &window, QObject *parent)
    : AppStateInstrument(window.state, parent)
    , window_(window) {}

ScpiInstrument::Range WindowInstrument::range() const {
    // What the next sweep takes from the fields: empty or unreadable ones sweep the standard
    // range.
    const int64_t start = parseFrequency(window_.sweepPanel->sweepStartInput->text());
    const int64_t stop = parseFrequency(window_.sweepPanel->sweepEndInput->text());
    // One bad field replaces both ends, so a typed start is never paired with a standard stop. A
    // negative result from parseFrequency() counts as unreadable.
    if (window_.sweepPanel->sweepStartInput->text().isEmpty() ||
        window_.sweepPanel->sweepEndInput->text().isEmpty() || start < 0 || stop < 0)
        return {SweepWorker::StandardStartHz, SweepWorker::StandardStopHz};
    return {start, stop};
}

void WindowInstrument::setRange(const Range &range) {
    window_.sweepPanel->sweepStartInput->setText(QString::number(range.startHz));
    window_.sweepPanel->sweepEndInput->setText(QString::number(range.stopHz));
    window_.sweepPanel->updateCenterSpan();
}

// Spaces around the number are accepted, while "0", "-3" or "abc" falls back to the worker's
// count.
int WindowInstrument::segments() const {
    bool ok = false;
    const int typed = window_.sweepPanel->sweepCountInput->text().trimmed().toInt(&ok);
    // A field the worker cannot read keeps the last sweep's count.
    return ok && typed > 0 ? typed : window_.state.worker->segmentCount.load();
}

void WindowInstrument::setSegments(int segments) {
    window_.sweepPanel->sweepCountInput->setText(QString::number(segments));
    window_.sweepPanel->updateStepSize();
}

void WindowInstrument::setPointsPerSegment(int points) {
    // The field's handler hands the count to the worker and stores it.
    window_.sweepSettingsWindow->pointsPerSegmentInput->setValue(points);
}

// Outside averaged mode a sweep is taken once, whatever number the field still shows.
int WindowInstrument::averages() const {
    const SweepSettingsWindow &s = *window_.sweepSettingsWindow;
    if (!s.averagedSweepRadioButton->isChecked())
        return 1;
    bool ok = false;
    const int count = s.averages->text().trimmed().toInt(&ok);
    return ok ? count : 1;
}

// A count of 1 or less means no averaging: averaged mode gives way to single, continuous mode
// stays, and the count field keeps its text.
void WindowInstrument::setAverages(int averages) {
    SweepSettingsWindow &s = *window_.sweepSettingsWindow;
    if (averages <= 1) {
        if (s.averagedSweepRadioButton->isChecked())
            s.singleSweepRadioButton->setChecked(true);
        return;
    }
    s.averages->setText(QString::number(averages));
    // With 3 discarded, asking for 3 averages resets the discards to 0, while asking for 5 keeps
    // them. The toInt() call must stay left of the test of ok, which it sets.
    bool ok = false;
    // As many discarded as taken would leave nothing to average.
    if (s.truncates->text().trimmed().toInt(&ok) >= averages || !ok)
        s.truncates->setText(QStringLiteral("0"));
    // Checking a button that is already checked emits no signal, so the new counts are then handed
    // over directly.
    if (s.averagedSweepRadioButton->isChecked())
        s.updateAveraging();
    else
        s.averagedSweepRadioButton->setChecked(true); // its handler hands the counts over
}

bool WindowInstrument::continuous() const {
    return window_.sweepSettingsWindow->continuousSweepRadioButton->isChecked();
}

// Switching off moves to single only from continuous, so averaged mode is not lost.
void WindowInstrument::setContinuous(bool on) {
    SweepSettingsWindow &s = *window_.sweepSettingsWindow;
    if (on)
        s.continuousSweepRadioButton->setChecked(true);
    else if (s.continuousSweepRadioButton->isChecked())
        s.singleSweepRadioButton->setChecked(true);
}

bool WindowInstrument::sweeping() const { return window_.sweepPanel->sweepInProgress(); }

// Returns an empty string once the sweep has been requested, otherwise the reason it was not. The
// busy test comes first so that a window still connecting gives that reason and not the general
// one.
QString WindowInstrument::startSweep() {
    if (window_.connection->isBusy())
        return QStringLiteral("the window is still connecting to the analyser");
    if (!connected())
        return notConnectedMessage();
    window_.sweepPanel->sweep();
    return {};
}

void WindowInstrument::abortSweep() { window_.sweepPanel->stopSweep(); }

int WindowInstrument::markerCount() const { return window_.markers.size(); }

// The caller must keep the number within 1 to markerCount(), as at() takes it without a check of
// its own here.
int64_t WindowInstrument::markerFrequency(int marker) const {
    // A marker whose field holds no frequency reads 0 Hz.
    return std::max<int64_t>(0, window_.markers.at(marker - 1)->frequency);
}

// Sets the marker and its field separately, since setText() does not emit textEdited.
void WindowInstrument::setMarkerFrequency(int marker, int64_t hz) {
    Marker *m = window_.markers.at(marker - 1);
    m->setFrequency(QString::number(hz));
    m->frequencyInput->setText(QString::number(hz));
}
