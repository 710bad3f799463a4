// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/AppStateInstrument.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/hardware/NanoVNA_V2.h"
#include "core/hardware/VNA.h"
#include "core/sweep/SweepWorker.h"

#include <mutex>

// Carries out remote control requests on the state's worker, analyser and calibration. Range and
// segments are kept here and reach the worker only in startSweep, while averages, points and
// continuous mode are passed on at once. The worker's signals come back as sweepFailed and
// sweepEnded, the failure first, so a listener knows the reason by the time the sweep counts as
// ended.
AppStateInstrument::AppStateInstrument(AppState &state, QObject *parent)
    : ScpiInstrument(parent)
    , state_(state)
    , range_{SweepWorker::StandardStartHz, SweepWorker::StandardStopHz}
    , markers_(size_t(kMarkers), 0) {
    // Queued from the worker's thread: the window's own handlers (connected first) have run.
    WorkerSignals &signals = state_.worker->signals;
    connect(&signals, &WorkerSignals::finished, this, &ScpiInstrument::sweepEnded);
    connect(&signals, &WorkerSignals::sweepError, this, [this] {
        Q_EMIT sweepFailed(state_.worker->errorMessage(), false);
        Q_EMIT sweepEnded();
    });
    connect(&signals, &WorkerSignals::fatalSweepError, this, [this] {
        Q_EMIT sweepFailed(state_.worker->errorMessage(), true);
        Q_EMIT sweepEnded();
    });
}

int AppStateInstrument::pointsPerSegment() const { return state_.worker->pointsPerSegment; }

void AppStateInstrument::setPointsPerSegment(int points) {
    state_.worker->pointsPerSegment = points;
}

std::pair<int, int> AppStateInstrument::pointsLimits() const {
    // The driver sets the limits while connected; fixed ones serve otherwise, so points can be set
    // before an analyser is there.
    if (connected())
        return {state_.vna->minSegmentPoints(), state_.vna->maxSegmentPoints()};
    return {VNA::DefaultSegmentPoints, NanoVNA_V2::MaxSegmentPoints};
}

void AppStateInstrument::setAverages(int averages) {
    averages_ = averages;
    // The worker takes the count as text. A count of 1 turns averaging off, 4 turns it on with
    // "4".
    state_.worker->setAveraging(averages > 1, QString::number(averages), QStringLiteral("0"));
}

bool AppStateInstrument::continuous() const { return state_.worker->continuousSweep(); }

void AppStateInstrument::setContinuous(bool on) { state_.worker->setContinuousSweep(on); }

bool AppStateInstrument::connected() const {
    // The pointer is tested before it is used; pointsLimits and device rely on this check before
    // they touch vna.
    return state_.vna && state_.vna->isValid() && state_.serial.isOpen();
}

// Goes by the pool, so a sweep told to stop still counts until its thread is done.
bool AppStateInstrument::sweeping() const { return state_.threadpool.activeThreadCount() > 0; }

QString AppStateInstrument::startSweep() {
    if (!connected())
        return notConnectedMessage();
    SweepWorker &worker = *state_.worker;
    // Clears the request a former abortSweep left behind, before the worker is started again.
    worker.stopped = false;
    worker.setInputs(QString::number(range_.startHz), QString::number(range_.stopHz),
                     QString::number(segments_));
    state_.threadpool.start(&worker);
    return {};
}

void AppStateInstrument::abortSweep() { state_.worker->stopped = true; }

int64_t AppStateInstrument::markerFrequency(int marker) const {
    // Markers count from 1, the vector from 0. Marker 0 or 17 makes at() throw;
    // ScpiCommandSet::prepare turns such numbers away first.
    return markers_.at(size_t(marker - 1));
}

void AppStateInstrument::setMarkerFrequency(int marker, int64_t hz) {
    markers_.at(size_t(marker - 1)) = hz;
}

std::pair<DatapointList, DatapointList> AppStateInstrument::sweepData() const {
    // Both lists are copied from one held snapshot, so S11 and S21 belong to the same sweep.
    const SweepSnapshotPtr shown = state_.snapshot();
    return {*shown->s11, *shown->s21};
}

std::pair<bool, bool> AppStateInstrument::calibrated() const {
    const std::shared_ptr<const Calibration> cal = state_.calibration.snapshot();
    if (!cal || !cal->isCalculated)
        return {false, false};
    return {cal->isValid1Port(), cal->isValid2Port()};
}

std::pair<QString, QString> AppStateInstrument::device() const {
    if (!connected())
        return {};
    return {state_.vna->name, state_.vna->version.version_string};
}

void AppStateInstrument::reset() {
    // Only asks the sweep to stop and does not wait for its end; the new range and segments apply
    // from the next startSweep.
    abortSweep();
    setContinuous(false);
    setAverages(1);
    setRange({SweepWorker::StandardStartHz, SweepWorker::StandardStopHz});
    setSegments(1);
    setPointsPerSegment(VNA::DefaultSegmentPoints);
}
