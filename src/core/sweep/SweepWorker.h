// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/FixtureRemoval.h"
#include "core/calibration/PortExtension.h"
#include "core/hardware/LostDevice.h"
#include "core/rf/Datapoint.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepLimits.h"
#include "core/sweep/SweepSnapshot.h"
#include "core/sweep/WorkerSignals.h"

#include <QRunnable>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class Calibration;
class CalibrationStore;
class SweepStore;
class VNA;
struct SegmentReading;
struct SerialLink;

// Sweeps a range in segments (101 points unless set otherwise) on a thread-pool thread,
// validating, retrying, averaging and correcting, and hands each new segment to the sweep
// store. One object runs every sweep (auto-deletion off).
class SweepWorker : public QRunnable {
public:
    // The line is only looked at (is the port open?): every exchange goes through the driver.
    SweepWorker(SerialLink &link, SweepStore &store, CalibrationStore &calibration);
    ~SweepWorker() override;

    void run() override;

    // The range swept when the start or stop text is empty.
    static constexpr int64_t StandardStartHz = 1000000;
    static constexpr int64_t StandardStopHz = 800000000;

    // The texts of the start, stop and segment fields, handed over when a sweep starts.
    void setInputs(const QString &start, const QString &stop, const QString &segments);
    void setVNA(std::shared_ptr<VNA> vna);
    void setContinuousSweep(bool continuous);
    bool continuousSweep() const { return continuousSweep_; }
    // False, changing nothing, when averaging is asked for with counts that leave nothing to
    // average (see averagingCountsValid).
    bool setAveraging(bool averaging, const QString &averages, const QString &truncates);
    // At least one reading and at most sweep_limits::kMaxAverages, and fewer discarded than
    // taken.
    static bool averagingCountsValid(int averages, int truncates) {
        return averages >= 1 && averages <= sweep_limits::kMaxAverages && truncates >= 0 &&
               truncates < averages;
    }

    // Offset delay first, then the current calibration snapshot, then the fixtures are
    // removed and the port extension applied.
    std::pair<DatapointList, DatapointList> applyCalibration(DatapointList s11,
                                                             DatapointList s21) const;
    // Correct with error terms interpolated between calibration points instead of the
    // nearest point's (see calibration/Interpolation.h).
    std::atomic<bool> interpolateCalibration{false};
    // True once a sweep (since run() began) was corrected beyond the calibrated range with
    // interpolation on; warned about once per sweep.
    bool extendedBeyondCalibration() const { return extendedBeyond_; }

    // Corrections after the calibration, from the next hand-over on. A sweep that reaches
    // outside a fixture's frequencies is refused with the message fixtureRefusal gives.
    void setFixtureRemoval(const FixtureRemoval &removal);
    FixtureRemoval fixtureRemoval() const;
    void setPortExtensions(const PortExtensions &extensions);
    PortExtensions portExtensions() const;
    // Why a sweep from startHz to stopHz cannot be de-embedded ("" when it can).
    QString fixtureRefusal(int64_t startHz, int64_t stopHz) const;

    QString errorMessage() const;
    // The message of a segment read that got no reply at all.
    static QString noReplyMessage(const QString &what) {
        return QStringLiteral("Failed reading %1: %2").arg(what, no_reply_reason(false));
    }
    // The message of a sweep refused because its start lies above its stop.
    static QString startAboveStopMessage() {
        return QStringLiteral("Start must be below stop - check start and stop fields.");
    }

    // Segment count of the current or last sweep; kept from sweep to sweep.
    std::atomic<int> segmentCount{1};
    // Points per segment from the next sweep on; a sweep refuses a count its analyser does
    // not measure.
    std::atomic<int> pointsPerSegment{101};
    // Lay the segments out on a logarithmic grid from the next sweep on (see SweepGrid).
    std::atomic<bool> logSpacing{false};
    // The message of a sweep refused for its points per segment.
    static QString segmentPointsMessage(int points, int minPoints, int maxPoints);

    WorkerSignals signals;
    std::atomic<bool> stopped{false};
    std::atomic<bool> running{false};
    std::atomic<double> percentage{0.0};
    // What the current or last run set out to sweep, and how many of its points the first
    // pass delivered (fewer when a failure or a stop ended it early).
    std::atomic<int64_t> plannedStartHz{0};
    std::atomic<int64_t> plannedStopHz{0};
    std::atomic<int64_t> plannedPoints{0};
    std::atomic<int64_t> deliveredPoints{0};
    // The first pass of the current or last run read every segment.
    std::atomic<bool> firstPassComplete{false};
    std::atomic<double> offsetDelay{0.0}; // seconds
    // Send WorkerSignals::passCompleted after each whole pass.
    std::atomic<bool> reportPasses{false};

    // The lists as measured, before any correction, for a re-correction of the shown sweep.
    // Guarded by app.dataLock. Kept only with keepRawLists: a run that never corrects anew
    // (the command line) saves their memory.
    // While nothing corrected the sweep they stay empty, the shown lists being the same:
    // holdRawLists (under app.dataLock) fills them before anyone reads or writes them.
    DatapointList rawData11, rawData21;
    std::atomic<bool> keepRawLists{true};
    void holdRawLists();
    // Copies of the raw lists, and their replacement, each taking dataLock itself.
    std::pair<DatapointList, DatapointList> rawLists();
    void setRawLists(DatapointList s11, DatapointList s21);

private:
    // The texts of the start, stop and segment fields of one sweep.
    struct SweepInputs {
        QString start, stop, segments;
    };
    // A sweep's checked range and points per segment, and its segment grid.
    struct SweepPlan {
        int64_t start = 0, stop = 0;
        int points = 0;
        SweepGrid grid;
    };
    // The first pass hands each segment over (averaged when asked for); a continuous one puts
    // each segment in place of its old points.
    enum class Pass { First, Continuous };
    // The sweep the inputs ask for, or nothing once it is refused (sweepError sent).
    std::optional<SweepPlan> planSweep(VNA &vna, const SweepInputs &inputs);
    // The range in Hz (the standard one when a field is empty); false once refused.
    bool parseRange(const SweepInputs &inputs, int64_t &start, int64_t &stop);
    // One pass over every segment of the plan, until a stop or a failure.
    void sweepPass(VNA &vna, const SweepPlan &plan, Pass pass);
    // Ends a sweep before it starts with `message` (logged with the inputs, or not).
    void refuse(const SweepInputs &inputs, const QString &message);
    void refuseQuietly(const QString &message);
    struct Segment {
        std::vector<int64_t> frequencies;
        std::vector<Pair> s11, s21;
    };
    Segment readSegment(VNA &vna, int64_t start, int64_t stop);
    Segment readAveragedSegment(VNA &vna, int64_t start, int64_t stop, int count);
    // Counts an unreadable reply of one segment read; throws when there were too many.
    void countBadReading(const SegmentReading &reading, int &failures);
    // Corrects one segment, appends it to the worker's lists (`first`: in place of them) and
    // hands it over.
    void saveData(const std::vector<int64_t> &frequencies, const std::vector<Pair> &values11,
                  const std::vector<Pair> &values21, bool first);
    void updateData(const std::vector<Pair> &values11, const std::vector<Pair> &values21,
                    int offset, int points);
    // The worker's whole lists, with `s11`/`s21` put at `offset`, to the application when it
    // holds something else by now.
    void handOverWhole(size_t offset, const DatapointList &s11, const DatapointList &s21);
    void passDone();
    // The error correction of one hand-over with one calibration snapshot, in place.
    void correctCalibrated(const Calibration &calibration, DatapointList &s11,
                           DatapointList &s21) const;
    void fail(const QString &message, bool fatal);
    void setError(const QString &message);

    SerialLink &link_;
    SweepStore &store_;
    CalibrationStore &calibration_;
    mutable std::mutex stateLock_;
    std::shared_ptr<VNA> vna_;
    FixtureRemoval fixtures_;
    PortExtensions extensions_;
    QString start_, stop_, segments_;
    QString errorMessage_;
    std::atomic<bool> continuousSweep_{false};
    std::atomic<bool> averaging_{false};
    std::atomic<int> averages_{3};
    std::atomic<int> truncates_{0};
    mutable std::atomic<bool> extendedBeyond_{false};
    SweepSnapshotPtr mine_; // the last snapshot this worker published; worker thread only
    bool rawShown_ = false; // the raw lists are the store's current ones; under app.dataLock
};
