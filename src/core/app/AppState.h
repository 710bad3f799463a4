#pragma once

#include "core/calibration/CalibrationStore.h"
#include "core/hardware/SerialPort.h"
#include "core/rf/Datapoint.h"

#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>

class SweepWorker;
class VNA;

// The application state shared by the main window, the sweep worker, the drivers and the
// command-line tool. Two non-recursive locks: serialLock covers every exchange on the port,
// dataLock covers `data`, `data21` and the worker's lists. Never take one while calling
// something that takes it again.
class AppState {
public:
    AppState();
    ~AppState();
    AppState(const AppState &) = delete;
    AppState &operator=(const AppState &) = delete;

    // The analyser's port; opened, used and closed only under serialLock.
    SerialPort serial;
    // Held for every exchange with the analyser and for opening, closing and discarding input.
    std::mutex serialLock;

    std::mutex dataLock;
    DatapointList data;   // current S11 sweep, ascending frequencies
    DatapointList data21; // current S21 sweep

    // Where the shown sweep came from (time stamp, sweep title or file path). Written by the
    // worker thread, read by the GUI thread: replaced whole under its own small lock.
    QString sweepSource() const;
    void setSweepSource(const QString &source);
    QString sweepTitle() const;
    void setSweepTitle(const QString &title);

    // Stores copies of the lists under dataLock, then sets sweepSource: the given source, or
    // the sweep title (if any), a blank and the local time "yyyy-MM-dd hh:mm:ss".
    // Called from the worker thread during sweeps.
    void saveData(const DatapointList &s11, const DatapointList &s21, const QString &source = {});
    // The sweep worker's hand-overs, costing the segment handed over, not the whole sweep: a
    // sweep's first segment replaces the lists, every later one is appended; a continuous
    // pass's segment replaces the points from `offset` on in place. Both store copies under
    // dataLock and set sweepSource as saveData does. False, changing nothing, when the lists
    // are no longer the worker's (saveData handed over something else since): the worker then
    // hands over its whole lists with saveSweep.
    bool appendSweepData(bool first, const DatapointList &s11, const DatapointList &s21);
    bool updateSweepData(size_t offset, const DatapointList &s11, const DatapointList &s21);
    // saveData for the worker's whole lists: later segments go on from them.
    void saveSweep(const DatapointList &s11, const DatapointList &s21);

    // The application calibration, published as immutable snapshots.
    CalibrationStore calibration;

    QThreadPool threadpool;
    std::shared_ptr<VNA> vna; // the driver of the connected analyser; an InvalidVNA before
    std::unique_ptr<SweepWorker> worker;

private:
    void stampSource(const QString &source);

    bool sweepOwned_ = false; // `data` and `data21` are the worker's sweep; under dataLock
    mutable std::mutex textLock_;
    QString sweepSource_;
    QString sweepTitle_;
};
