// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/LockedList.h"
#include "core/sweep/SweepChange.h"
#include "core/sweep/SweepSnapshot.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The shown sweep, published as immutable snapshots: written by the sweep worker and the
// window, read by anyone from any thread without waiting for a writer. A hand-over writes only
// its segment: the next snapshot is built in a buffer no reader holds, caught up with the
// current one by the ranges it missed.
class SweepStore {
public:
    SweepStore();
    ~SweepStore();
    SweepStore(const SweepStore &) = delete;
    SweepStore &operator=(const SweepStore &) = delete;

    // The current snapshot, whole: never half of a hand-over.
    SweepSnapshotPtr snapshot() const;
    // Its S11 list (ascending frequencies) and its S21 list.
    std::shared_ptr<const DatapointList> s11() const { return snapshot()->s11; }
    std::shared_ptr<const DatapointList> s21() const { return snapshot()->s21; }
    // What may differ from the snapshot `older` to `newer` (taken later): whole for another
    // measurement or when the store no longer remembers that far back (a few hundred
    // publications).
    SweepChange changeBetween(const SweepSnapshot &older, const SweepSnapshot &newer) const;
    static constexpr size_t kRememberedChanges = 512;

    // Serialises the writers; also guards the sweep worker's raw lists. Readers of the
    // snapshot never take it.
    std::mutex dataLock;
    // The current snapshot's lists in place, for a reader holding dataLock.
    const LockedList data{[this]() -> const DatapointList & { return currentS11(); }};
    const LockedList data21{[this]() -> const DatapointList & { return currentS21(); }};

    // Where the shown sweep came from (time stamp, sweep title or file path). Written by the
    // worker thread, read by the GUI thread: replaced whole under its own small lock.
    QString sweepSource() const;
    void setSweepSource(const QString &source);
    QString sweepTitle() const;
    void setSweepTitle(const QString &title);

    // Publishes the lists as the shown sweep, then sets sweepSource: the given source, or the
    // sweep title (if any), a blank and the local time "yyyy-MM-dd hh:mm:ss". Lists given away
    // are moved in, never copied.
    void saveData(const DatapointList &s11, const DatapointList &s21, const QString &source = {});
    void saveData(DatapointList &&s11, DatapointList &&s21, const QString &source = {});
    // The sweep worker's hand-overs, costing the segment handed over, not the whole sweep: a
    // sweep's first segment replaces the lists, every later one is appended; a continuous
    // pass's segment replaces the points from `offset` on in place. They set sweepSource as
    // saveData does and return the snapshot published. Null, changing nothing, when the lists
    // are no longer the worker's (saveData published something else since): the worker then
    // hands over its whole lists with saveSweep.
    // `alongside` runs under dataLock in the same step, refused or not (the worker's raw
    // lists follow there).
    SweepSnapshotPtr appendSweepData(bool first, const DatapointList &s11, const DatapointList &s21,
                                     const std::function<void()> &alongside = {});
    SweepSnapshotPtr updateSweepData(size_t offset, const DatapointList &s11,
                                     const DatapointList &s21,
                                     const std::function<void()> &alongside = {});
    // A re-correction of the shown sweep: `lists` (run under dataLock, so no hand-over comes
    // between reading the raw lists and publishing) gives the new lists. The same measurement,
    // still the worker's when it was. Nothing changes when it gives two empty lists.
    void recorrect(const std::function<std::pair<DatapointList, DatapointList>()> &lists);
    // saveData for the worker's whole lists: later segments go on from them.
    SweepSnapshotPtr saveSweep(DatapointList s11, DatapointList s21);
    // Runs under dataLock just before saveData or recorrect publishes lists of their own, while
    // the current ones are still shown (the worker keeps raw lists that equal them there).
    void setBeforeOwnLists(std::function<void()> hook);
    // Room for this many points in the lists of the sweep starting: its appends then never
    // move the lists.
    void reserveSweep(size_t points);
    // Changes whenever the shown data become another measurement: a sweep's first hand-over, a
    // whole hand-over, or saveData with a new source (a re-correction keeps the source, and so
    // the number). Lets the window tell the shown data from what it noted earlier, whatever the
    // clock said.
    quint64 dataGeneration() const { return dataGeneration_.load(); }

private:
    struct Buffer;
    const DatapointList &currentS11() const;
    const DatapointList &currentS21() const;
    enum class Kind { NewMeasurement, SameMeasurement };
    // A buffer no snapshot holds, caught up with the current lists (or emptied); under
    // dataLock.
    std::shared_ptr<Buffer> writableBuffer(bool keepLists);
    void catchUp(Buffer &buffer) const;
    SweepSnapshotPtr publish(const std::shared_ptr<Buffer> &buffer, Kind kind,
                             const SweepChange &change);
    // The next publication of `buffer`, not yet installed as snapshot_.
    SweepSnapshotPtr makePublication(const std::shared_ptr<Buffer> &buffer, Kind kind,
                                     const SweepChange &change);
    // A hand-over written into the current lists themselves, when no reader holds them: no
    // second buffer is needed while nobody looks (the command line, a window between
    // refreshes). Null, changing nothing, when a reader holds them.
    SweepSnapshotPtr handOverInPlace(const std::function<SweepChange(Buffer &)> &write);
    // Before a hand-over, without dataLock: a moment's wait while every buffer is held.
    void awaitFreeBuffer();
    struct Change {
        quint64 serial;
        SweepChange change;
    };
    void stampSource(const QString &source);

    std::atomic<quint64> dataGeneration_{0};
    // Under dataLock:
    bool sweepOwned_ = false; // the current lists are the worker's sweep
    size_t reserve_ = 0;
    std::function<void()> beforeOwnLists_;
    quint64 serial_ = 0;
    std::shared_ptr<Buffer> current_;
    std::vector<std::shared_ptr<Buffer>> pool_;
    std::deque<Change> changes_;    // by serial, the last kRememberedChanges
    mutable std::mutex changeLock_; // changes_ between the writer and readers

    // For the pointer swap, and for writing the current lists in place while no reader holds
    // them (a reader cannot take them meanwhile).
    mutable std::mutex snapshotLock_;
    SweepSnapshotPtr snapshot_;
    Buffer *snapshotBuffer_ = nullptr; // the buffer of snapshot_
    mutable std::mutex textLock_;
    QString sweepSource_;
    QString sweepTitle_;
};
