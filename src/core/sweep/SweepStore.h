// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QString>

#include <atomic>
#include <mutex>

// The shown sweep: the S11 and S21 lists under dataLock, where they came from, and the sweep
// worker's hand-overs into them. Written by the worker thread, read by the GUI thread.
class SweepStore {
public:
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
    // The same for lists the caller gives away: moved in, never copied.
    void saveData(DatapointList &&s11, DatapointList &&s21, const QString &source = {});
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
    // Changes whenever `data` becomes another measurement: a sweep's first hand-over, a whole
    // hand-over, or saveData with a new source (a re-correction keeps the source, and so the
    // number). Lets the window tell the shown data from what it noted earlier, whatever the
    // clock said.
    quint64 dataGeneration() const { return dataGeneration_.load(); }

private:
    void stampSource(const QString &source);

    std::atomic<quint64> dataGeneration_{0};
    bool sweepOwned_ = false; // `data` and `data21` are the worker's sweep; under dataLock
    mutable std::mutex textLock_;
    QString sweepSource_;
    QString sweepTitle_;
};
