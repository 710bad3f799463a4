// SPDX-License-Identifier: GPL-3.0-or-later
// Sweep results: storing and showing delivered data, the summary, the title, the reference
// sweep and the coupling of the four frequency fields.
#include "core/app/Summary.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/SweepFields.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepLimits.h"
#include "core/sweep/SweepWorker.h"
#include "gui/charts/TDRChart.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/ChartAreaHint.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/MarkerPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/TraceMemories.h"
#include "gui/app/Vantrel.h"
#include "gui/calibration/PortExtensionBox.h"
#include "gui/markers/Inputs.h"
#include "gui/markers/Marker.h"
#include "gui/markers/MarkerTableWindow.h"
#include "gui/markers/MarkerTools.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include <mutex>

void Vantrel::saveData(const DatapointList &s11, const DatapointList &s21, const QString &source) {
    forgetFourParameters();
    state.saveData(s11, s21, source);
}

void Vantrel::saveData(DatapointList &&s11, DatapointList &&s21, const QString &source) {
    forgetFourParameters();
    state.saveData(std::move(s11), std::move(s21), source);
}

void Vantrel::forgetFourParameters() {
    // Whatever is shown now (even the same sweep corrected anew) is no four-parameter result.
    shownS12_.reset();
    shownS22_.reset();
}

void Vantrel::dataUpdated() { dataUpdatedWith(SweepChange::all()); }

void Vantrel::sweepUpdated() {
    // Hand-overs skipped while the window was busy are all in the change since the last one
    // shown.
    const SweepSnapshotPtr now = state.snapshot();
    showSnapshot(now, shown_ ? state.changeBetween(*shown_, *now) : SweepChange::all());
}

void Vantrel::dataUpdatedWith(const SweepChange &change) { showSnapshot(state.snapshot(), change); }

void Vantrel::showSnapshot(const SweepSnapshotPtr &snapshot, const SweepChange &change) {
    // The refresh works on the snapshot taken: the sweep's next hand-over never waits for the
    // markers, charts and TDR, and none of them sees half of one.
    shown_ = snapshot;
    const std::shared_ptr<const DatapointList> s11data = snapshot->s11, s21data = snapshot->s21;
    const bool haveData = !s11data->empty() || !s21data->empty();
    for (Marker *m : qAsConst(markers))
        m->findLocation(*s11data);
    markerTools->track(*s11data, *s21data, change);
    for (Marker *m : qAsConst(markers)) {
        m->resetLabels();
        m->updateLabels(*s11data, *s21data);
        m->updateDeltaLabels(*s11data, *s21data);
    }
    memories->updateHolds(*s11data, *s21data, change);
    feedCharts(s11data, s21data, change);
    // After the charts: the TDR charts repaint from the new profile. Nobody looking, a first
    // pass's growing profile waits for the pass to end, so a hand-over costs its segment.
    if (tdrWaitsForPass())
        tdrDeferred_ = true;
    else
        updateTdr(*s11data);
    sweepPanel->showProgress(int(state.worker->percentage.load()));

    markerPanel->showSummary(*s11data, *s21data, change);
    // The title and the partial mark: a new measurement clears the mark of an earlier one.
    updateTitleFor(s11data->size());
    if (haveData && !chartBoard->chartHint->dismissed())
        chartBoard->chartHint->dismiss();
    for (Marker *m : qAsConst(markers))
        markerPanel->updateMarkerHint(m, false);
    Q_EMIT dataAvailable();
}

void Vantrel::markerUpdated(Marker *marker) {
    {
        const SweepSnapshotPtr shown = state.snapshot();
        marker->findLocation(*shown->s11);
        for (Marker *m : qAsConst(markers)) {
            m->resetLabels();
            m->updateLabels(*shown->s11, *shown->s21);
            m->updateDeltaLabels(*shown->s11, *shown->s21);
        }
    }
    chartBoard->repaint();
    markerPanel->updateMarkerHint(marker, true);
    if (markerTableWindow->isVisible())
        markerTableWindow->refresh();
}

void Vantrel::sweepFinished() {
    // The next sweep is queued behind the run that ended: its controls stay.
    if (sweepPanel->sweepQueued())
        return;
    // Where the sweep got to: 100 for a whole one, less when a failure or Stop ended it.
    sweepPanel->showEnded(int(state.worker->percentage.load()));
    notePartialSweep();
    // Nothing came (a Stop or a Disconnect before the first segment): the readouts cleared at
    // the start show the data still on display again.
    if (state.worker->deliveredPoints <= 0)
        dataUpdated();
    if (tdrDeferred_)
        updateTdr(*state.s11());
}

bool Vantrel::tdrWaitsForPass() const {
    const SweepWorker &worker = *state.worker;
    const bool tdrShown =
        tdr_window->isVisible() ||
        (chartBoard->tdr_mainwindow_chart && chartBoard->tdr_mainwindow_chart->isVisible());
    return worker.running && !worker.firstPassComplete && !tdrShown;
}

void Vantrel::updateTdr(const DatapointList &s11) {
    tdrDeferred_ = false;
    static_cast<TDRWindow *>(tdr_window)->updateTDR(s11);
}

void Vantrel::notePartialSweep() {
    const SweepWorker &worker = *state.worker;
    const qint64 delivered = worker.deliveredPoints;
    // A sweep that delivered nothing left the earlier data (and its mark) on display.
    if (delivered <= 0)
        return;
    const qint64 planned = worker.plannedPoints;
    const bool partial = !worker.firstPassComplete && delivered < planned;
    // The mark of an earlier partial sweep is cleared even though that sweep's source (its
    // time stamp) is no longer the one shown.
    const bool wasPartial = partialPlanned_ > 0;
    // The note of an earlier sweep that ended early goes with this whole one.
    if (!partial && statusBar->currentMessage().startsWith(QLatin1String("The sweep ended early")))
        statusBar->clearMessage();
    partialPlanned_ = partial ? planned : 0;
    partialGeneration_ = state.dataGeneration();
    partialStartHz_ = worker.plannedStartHz;
    partialStopHz_ = worker.plannedStopHz;
    if (!partial && !wasPartial)
        return;
    updateTitle();
    for (Marker *m : qAsConst(markers))
        markerPanel->updateMarkerHint(m, false);
    if (partial)
        showPartialStatus();
}

qint64 Vantrel::partialPlannedPoints() const {
    if (partialPlanned_ <= 0 || partialGeneration_ != state.dataGeneration())
        return 0;
    return partialPlanned_;
}

void Vantrel::clearReadouts() {
    markerPanel->clearReadouts();
    tdr_result_label->clear();
}

void Vantrel::setReference(const DatapointList &s11, const DatapointList &s21,
                           const QString &source) {
    {
        const SweepSnapshotPtr shown = state.snapshot();
        referenceS11data = s11.empty() ? *shown->s11 : s11;
        referenceS21data = s21.empty() ? *shown->s21 : s21;
    }
    referenceVisible = true;
    feedChartReferences();
    feedMemories();
    btnResetReference->setEnabled(true);
    referenceSource = source.isEmpty() ? state.sweepSource() : source;
    updateTitle();
}

void Vantrel::resetReference() {
    referenceS11data.clear();
    referenceS21data.clear();
    referenceSource.clear();
    updateTitle();
    chartBoard->resetReferences();
    referenceVisible = true;
    feedMemories();
    btnResetReference->setDisabled(true);
}

void Vantrel::updateTitle() { updateTitleFor(state.s11()->size()); }

void Vantrel::updateTitleFor(size_t points) {
    const qint64 planned = partialPlannedPoints();
    QString title = window_title(baseTitle, state.sweepSource(), points, referenceSource,
                                 referenceS11data.size(), planned);
    const QString corrections =
        PortExtensionBox::titleText(state.worker->portExtensions(), state.worker->fixtureRemoval());
    if (!corrections.isEmpty())
        title += QStringLiteral(" [") + corrections + QLatin1Char(']');
    setWindowTitle(title);
    markerPanel->showPartial(partial_text(qint64(points), planned));
}
