// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sweep/SweepWorker.h"

#include "core/calibration/CalibrationStore.h"
#include "core/calibration/Interpolation.h"
#include "core/hardware/ReplyFields.h"
#include "core/hardware/SegmentReading.h"
#include "core/hardware/SerialLink.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SegmentCheck.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepLimits.h"
#include "core/sweep/SweepStore.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

const vlog::Logger logger("Vantrel.SweepWorker");

// parseRange() falls back to this range when the start or the stop field is empty.
constexpr int64_t standardStart = SweepWorker::StandardStartHz;
constexpr int64_t standardStop = SweepWorker::StandardStopHz;
// A segment the analyser did not sweep as asked is asked for this often in all.
constexpr int kSegmentAttempts = 3;

// The two ways a segment read can fail: bad data (the connection is usable) and no data at
// all (the port is lost).
struct NanoVNAValueException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct NanoVNASerialException : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The analyser refused a command of the segment or swept something else: the segment is asked
// for again, and a sweep error follows when it never comes right.
struct SegmentRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Nothing may escape run(): the thread pool would end the program.
QString outOfMemoryMessage() {
    return QStringLiteral("Not enough memory to hold the sweep: it was stopped.");
}

} // namespace

// The link, store and calibration are held by reference and must outlive the worker.
SweepWorker::SweepWorker(SerialLink &link, SweepStore &store, CalibrationStore &calibration)
    : link_(link)
    , store_(store)
    , calibration_(calibration) {
    logger.info(QStringLiteral("Initializing SweepWorker"));
    // QThreadPool deletes a runnable after run() unless told not to. This worker keeps its
    // settings and raw lists between sweeps, so it has to survive the end of run().
    setAutoDelete(false);
    // While rawShown_ is set, the raw data exist only as the lists shown by the store. The hook
    // lets the worker take its own hold of them first; the destructor removes it because it
    // captures this.
    store_.setBeforeOwnLists([this] { holdRawLists(); });
}

// rawShown_ means that the shown lists are also the raw ones and that rawData11 and rawData21 are
// not up to date. This ends that state by taking the lists over from the store. It takes no lock
// itself: rawLists() and setRawLists() hold dataLock around the call.
void SweepWorker::holdRawLists() {
    if (!rawShown_)
        return;
    // Cleared along with the take-over, so a second call does nothing. Otherwise later calls would
    // overwrite the raw lists with shown data that may be corrected by then.
    rawShown_ = false;
    rawData11 = store_.data.get();
    rawData21 = store_.data21.get();
}

SweepWorker::~SweepWorker() { store_.setBeforeOwnLists({}); }

// Returns copies made under dataLock, so the caller can go on using them while a sweep appends to
// or overwrites the raw lists.
std::pair<DatapointList, DatapointList> SweepWorker::rawLists() {
    std::lock_guard<std::mutex> lock(store_.dataLock);
    holdRawLists();
    return {rawData11, rawData21};
}

void SweepWorker::setRawLists(DatapointList s11, DatapointList s21) {
    std::lock_guard<std::mutex> lock(store_.dataLock);
    // Ends the shared state before the new lists go in. With rawShown_ still set, the next
    // holdRawLists() would replace them with the shown data.
    holdRawLists();
    rawData11 = std::move(s11);
    rawData21 = std::move(s21);
}

// The texts are stored as typed and parsed only when run() plans a sweep, so a change made during
// a sweep counts from the next run().
void SweepWorker::setInputs(const QString &start, const QString &stop, const QString &segments) {
    std::lock_guard<std::mutex> lock(stateLock_);
    start_ = start;
    stop_ = stop;
    segments_ = segments;
}

// run() copies this pointer when it starts, so a sweep in progress keeps using its own device, and
// keeps it alive, after another one is set here.
void SweepWorker::setVNA(std::shared_ptr<VNA> vna) {
    std::lock_guard<std::mutex> lock(stateLock_);
    vna_ = std::move(vna);
}

// Switching it on during a first pass makes continuous passes follow that pass. Switching it off
// ends a continuous pass before its next segment, but does not cut a first pass short.
void SweepWorker::setContinuousSweep(bool continuous) { continuousSweep_ = continuous; }

// With averaging on, both counts must parse and be valid together, or false is returned and
// nothing changes. With averaging off, whatever parses is stored and the result is true: "5" and
// "x" set averages_ to 5 and leave truncates_ as it was.
bool SweepWorker::setAveraging(bool averaging, const QString &averages, const QString &truncates) {
    bool ok = false;
    const int a = averages.trimmed().toInt(&ok);
    bool okT = false;
    const int t = truncates.trimmed().toInt(&okT);
    // Nothing to average: refused whole, the previous counts stay.
    if (averaging && (!ok || !okT || !averagingCountsValid(a, t)))
        return false;
    averaging_ = averaging;
    if (!ok)
        return true;
    averages_ = a;
    if (!okT)
        return true;
    truncates_ = t;
    return true;
}

QString SweepWorker::errorMessage() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return errorMessage_;
}

void SweepWorker::setError(const QString &message) {
    std::lock_guard<std::mutex> lock(stateLock_);
    errorMessage_ = message;
}

// Corrects copies in a fixed order: offset delay, calibration, fixture removal, port extensions.
// The lists come in by value, so saveData() and updateData() still have the raw points afterwards
// and can compare them with the result.
std::pair<DatapointList, DatapointList> SweepWorker::applyCalibration(DatapointList s11,
                                                                      DatapointList s21) const {
    // Read once, so S11 and S21 of one hand-over get the same delay even if the setting changes
    // meanwhile.
    const double delay = offsetDelay;
    if (delay != 0) {
        for (Datapoint &p : s11)
            p = Calibration::correctDelay11(p, delay);
        for (Datapoint &p : s21)
            p = Calibration::correctDelay21(p, delay);
    }
    // One snapshot for the whole hand-over: never half of a recomputed calibration.
    const std::shared_ptr<const Calibration> cal = calibration_.snapshot();
    if (cal && cal->isCalculated)
        correctCalibrated(*cal, s11, s21);
    FixtureRemoval fixtures;
    PortExtensions extensions;
    {
        // Both settings are copied under one lock and applied after it is released, so the setters
        // do not wait for the correction of a whole list.
        std::lock_guard<std::mutex> lock(stateLock_);
        fixtures = fixtures_;
        extensions = extensions_;
    }
    // A sweep outside a fixture's range is refused before it starts; data that still do not
    // fit (re-corrected after a fixture was chosen) stay as calibrated.
    if (fixtures.active()) {
        const QString why = fixtures.apply(s11, s21);
        if (!why.isEmpty())
            logger.warning(why);
    }
    apply_port_extensions(extensions, s11, s21);
    return {std::move(s11), std::move(s21)};
}

// Corrects both lists in place, each only if the calibration is valid for it: the two-port terms
// for S21, the one-port terms for S11. The order matters, because the S11 loop overwrites values
// that the S21 loop reads.
void SweepWorker::correctCalibrated(const Calibration &calibration, DatapointList &s11,
                                    DatapointList &s21) const {
    const Calibration *const cal = &calibration;
    bool beyond = false;
    const bool interpolate = interpolateCalibration;
    // S21 first: the enhanced correction reads the raw S11 of the same point.
    if (cal->isValid2Port())
        for (size_t i = 0; i < s21.size(); ++i) {
            Datapoint &p = s21[i];
            // S11 is used for the S21 correction only when the point at the same index has exactly
            // the same frequency. Otherwise a null pointer is passed, so the zero value in raw11
            // is never taken for a measurement.
            const bool paired = i < s11.size() && s11[i].freq == p.freq;
            const Calibration::Complex raw11 = paired ? s11[i].z() : Calibration::Complex();
            const auto c = interpolate
                               ? correct21_interpolated(*cal, p.re, p.im, p.freq, &beyond,
                                                        paired ? &raw11 : nullptr)
                               : cal->correct21(p.re, p.im, p.freq, paired ? &raw11 : nullptr);
            p = Datapoint(p.freq, c.first, c.second);
        }
    if (cal->isValid1Port())
        for (Datapoint &p : s11) {
            const auto c = interpolate ? correct11_interpolated(*cal, p.re, p.im, p.freq, &beyond)
                                       : cal->correct11(p.re, p.im, p.freq);
            p = Datapoint(p.freq, c.first, c.second);
        }
    // The exchange lets the warning through once in each run(), which clears the flag at its
    // start. Without it, a continuous sweep would log the same warning for segment after segment.
    if (interpolate && beyond && !extendedBeyond_.exchange(true)) {
        const std::vector<int64_t> &f = cal->termFrequencies11();
        logger.warning(QStringLiteral("Sweep extends beyond the calibrated range (%1 Hz to %2 Hz): "
                                      "corrected there with the end calibration points")
                           .arg(f.front())
                           .arg(f.back()));
    }
}

void SweepWorker::setFixtureRemoval(const FixtureRemoval &removal) {
    std::lock_guard<std::mutex> lock(stateLock_);
    fixtures_ = removal;
}

FixtureRemoval SweepWorker::fixtureRemoval() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return fixtures_;
}

void SweepWorker::setPortExtensions(const PortExtensions &extensions) {
    std::lock_guard<std::mutex> lock(stateLock_);
    extensions_ = extensions;
}

PortExtensions SweepWorker::portExtensions() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return extensions_;
}

// Asks the fixtures about a range before it is measured. An empty text means that the range is
// accepted or that no fixture removal is active. The settings are fetched through
// fixtureRemoval(), which takes stateLock_, so callers must not hold that lock.
QString SweepWorker::fixtureRefusal(int64_t startHz, int64_t stopHz) const {
    const FixtureRemoval fixtures = fixtureRemoval();
    if (!fixtures.active())
        return QString();
    // Two points at the ends of the sweep carry the range, and the same list serves for S11 and
    // S21. Their values are zero because nothing has been measured yet.
    const DatapointList ends = {{startHz, 0.0, 0.0}, {stopHz, 0.0, 0.0}};
    return fixtures.refusal(ends, ends, false);
}

// Runs one whole sweep on the pool thread: reset the progress, copy the settings, plan, do the
// first pass, repeat while continuous, then give the analyser its range back. stopped is not
// cleared here; if still set from an earlier failure, it ends the first pass before its first
// segment.
void SweepWorker::run() {
    logger.info(QStringLiteral("Initializing SweepWorker"));
    extendedBeyond_ = false;
    running = true;
    percentage = 0;
    plannedPoints = 0;
    deliveredPoints = 0;
    firstPassComplete = false;

    SweepInputs inputs;
    std::shared_ptr<VNA> vna;
    {
        // Inputs and device are taken under one lock, so the plan cannot mix an old start with a
        // new stop. The lock is released before the device is used, which leaves setInputs() and
        // errorMessage() free during a long sweep.
        std::lock_guard<std::mutex> lock(stateLock_);
        inputs = {start_, stop_, segments_};
        vna = vna_;
    }
    if (!vna || !link_.serial.isOpen()) {
        logger.debug(QStringLiteral("Attempted to run without being connected to the NanoVNA"));
        running = false;
        return;
    }
    // A refused plan has already set the error text, cleared running and emitted sweepError, so
    // run() leaves at once. The analyser's range is then not reset and finished is not emitted.
    const std::optional<SweepPlan> plan = planSweep(*vna, inputs);
    if (!plan)
        return;
    // Taken from the grid rather than from the typed range, since a log grid is built by its own
    // rules and may have more segments than asked for.
    plannedStartHz = plan->grid.segmentStart(0);
    plannedStopHz = plan->grid.segmentStop(plan->grid.segments - 1);
    // Widened before the multiplication, so that the product is formed in 64 bits. 10 segments of
    // 101 points give 1010. saveData() reserves its lists by this number.
    plannedPoints = int64_t(plan->grid.segments) * plan->points;

    sweepPass(*vna, *plan, Pass::First);
    // Further passes reuse the first plan, so new start, stop or segment inputs have no effect
    // until the next run(). A failure in a pass sets stopped and so ends this loop too.
    while (continuousSweep_ && !stopped) {
        logger.debug(QStringLiteral("Continuous sweeping"));
        sweepPass(*vna, *plan, Pass::Continuous);
    }

    // Leave the analyser sweeping the range on its own (the standard range when none was given).
    logger.debug(QStringLiteral("Resetting NanoVNA sweep to full range: %1 to %2")
                     .arg(plan->start)
                     .arg(plan->stop));
    // Also reached after a failed or stopped pass, so the analyser is not left on the range of a
    // single segment.
    vna->resetSweep(plan->start, plan->stop);

    // The sweep's lists stay with the store alone.
    mine_.reset();
    // A first pass ended early (failure or stop) leaves the progress where it got to.
    if (firstPassComplete)
        percentage = 100;
    logger.debug(QStringLiteral("Sending \"finished\" signal"));
    // Not running any more by the time anyone handles "finished" (a handler may start the next
    // sweep at once).
    running = false;
    Q_EMIT signals.finished();
}

// Refusal of a plan with the typed inputs in the log. Only the message itself reaches the user,
// through errorMessage().
void SweepWorker::refuse(const SweepInputs &inputs, const QString &message) {
    logger.warning(QStringLiteral("Can't sweep from %1 to %2 in %3 segments: %4")
                       .arg(inputs.start, inputs.stop, inputs.segments, message));
    refuseQuietly(message);
}

// The order counts: the message is stored and running is cleared before the signal, so a handler
// of sweepError can read errorMessage() and finds the worker no longer running. planSweep() calls
// this directly where it has logged its own warning.
void SweepWorker::refuseQuietly(const QString &message) {
    setError(message);
    stopped = true;
    running = false;
    Q_EMIT signals.sweepError();
}

// Turns the typed inputs into a grid and a point count, or refuses them and returns nullopt. Each
// check comes before the step that relies on it, and no segment is read until all of them have
// passed.
std::optional<SweepWorker::SweepPlan> SweepWorker::planSweep(VNA &vna, const SweepInputs &inputs) {
    bool ok = false;
    const qint64 segments = inputs.segments.trimmed().toLongLong(&ok);
    // Checked while the number is still 64 bits wide. After the narrowing to int below, a huge
    // count could look like a small one.
    if (ok && segments > sweep_limits::kMaxSegments) {
        refuse(inputs, sweep_limits::too_many_segments(segments));
        return std::nullopt;
    }
    // Text that is no number, zero or a negative number is not refused: the segment count set
    // before stays in force.
    if (ok && segments > 0)
        segmentCount = int(segments);
    const int n = segmentCount;
    logger.info(QStringLiteral("%1 sweeps").arg(n));
    if (averaging_)
        logger.info(QStringLiteral("%1 averages").arg(averages_.load()));

    SweepPlan plan;
    if (!parseRange(inputs, plan.start, plan.stop))
        return std::nullopt;
    // The firmware reads 32-bit numbers: a larger frequency would be swept somewhere else.
    const QString unsendable =
        board_range::argument_refusal(plan.start, plan.stop, vna.capabilities());
    if (!unsendable.isEmpty()) {
        refuse(inputs, unsendable);
        return std::nullopt;
    }
    // Steps that round to 0 Hz would sweep one frequency over and over.
    // 0: the most the analyser sweeps.
    plan.points = pointsPerSegment > 0 ? int(pointsPerSegment) : vna.maxSegmentPoints();
    const QString narrow = sweep_limits::step_below_one_hz(plan.start, plan.stop, n, plan.points);
    if (!narrow.isEmpty()) {
        refuse(inputs, narrow + QLatin1Char('.'));
        return std::nullopt;
    }
    // The device has to accept the count before the sweep, because readSegment() asks it for
    // vna.segmentPoints() points and checks the reply against that same number, while the grid is
    // laid out with plan.points.
    if (!vna.setSegmentPoints(plan.points)) {
        logger.warning(QStringLiteral("Can't sweep %1 points per segment").arg(plan.points));
        refuseQuietly(
            segmentPointsMessage(plan.points, vna.minSegmentPoints(), vna.maxSegmentPoints()));
        return std::nullopt;
    }
    // A log sweep may need more segments than asked for to keep its points on the log grid.
    plan.grid = logSpacing ? SweepGrid::makeLog(plan.start, plan.stop, n, plan.points,
                                                sweep_limits::kMaxSegments)
                           : SweepGrid::make(plan.start, plan.stop, n, plan.points);
    if (plan.grid.segments != n)
        logger.info(QStringLiteral("Log sweep in %1 segments").arg(plan.grid.segments));
    // Checked against the ends of the finished grid, which are the frequencies the sweep will
    // really reach, and therefore only after the grid is built.
    const QString outsideFixture =
        fixtureRefusal(plan.grid.segmentStart(0), plan.grid.segmentStop(plan.grid.segments - 1));
    if (!outsideFixture.isEmpty()) {
        refuse(inputs, outsideFixture + QLatin1Char('.'));
        return std::nullopt;
    }
    return plan;
}

// Fills in start and stop and returns true, or refuses the inputs and returns false. One empty
// field is enough to select the standard range; the text in the other field is then ignored.
bool SweepWorker::parseRange(const SweepInputs &inputs, int64_t &start, int64_t &stop) {
    start = standardStart;
    stop = standardStop;
    if (inputs.start.isEmpty() || inputs.stop.isEmpty()) {
        logger.debug(QStringLiteral("First sweep - standard range"));
        return true;
    }
    start = parseFrequency(inputs.start);
    stop = parseFrequency(inputs.stop);
    logger.debug(QStringLiteral("Parsed sweep range as %1 to %2").arg(start).arg(stop));
    const QString fieldsHint = QStringLiteral(" - check start and stop fields.");
    // "14.05mhz" reads as 0 Hz: a sweep from there would measure nothing asked for.
    QString belowOneHz;
    // The below-one-hertz message is tried only when both fields were parsed; a negative value
    // means unreadable text and gets the general message further down. Stop is looked at only if
    // Start raised nothing, so one refusal names one field.
    if (start >= 0 && stop >= 0)
        belowOneHz = sweep_limits::below_one_hz(QStringLiteral("Start"), inputs.start, start);
    if (belowOneHz.isEmpty() && start >= 0 && stop >= 0)
        belowOneHz = sweep_limits::below_one_hz(QStringLiteral("Stop"), inputs.stop, stop);
    if (!belowOneHz.isEmpty()) {
        refuse(inputs, belowOneHz + fieldsHint);
        return false;
    }
    // Equal ends land here as well, so the descending check below only has to deal with start
    // greater than stop.
    if (start < 0 || stop < 0 || start == stop) {
        refuse(inputs, QStringLiteral("Unable to parse frequency inputs") + fieldsHint);
        return false;
    }
    // A descending range would be swept and saved backwards: refused like an empty one.
    if (start > stop) {
        refuse(inputs, startAboveStopMessage());
        return false;
    }
    return true;
}

// Goes through the segments in order. The first pass appends each one to the sweep, and a
// continuous pass overwrites it in place. Errors are caught inside the loop: fail() sets stopped,
// and the next round then leaves through the same check as a requested stop.
void SweepWorker::sweepPass(VNA &vna, const SweepPlan &plan, Pass pass) {
    const int n = plan.grid.segments;
    // Tracks whether a segment was really handed over, not whether the index is zero. The first
    // successful hand-over is the one that must replace the previous sweep.
    bool handedOver = false; // this sweep's first segment is with the application
    for (int i = 0; i < n; ++i) {
        // Read per segment: a change in the sweep settings counts from the next segment on.
        // Continuous passes are never averaged.
        const bool averaging = pass == Pass::First && averaging_;
        // Copied once, so the count that is logged is also the count that is read, even if the
        // setting changes in between.
        const int averages = averages_;
        if (averaging)
            logger.debug(QStringLiteral("Sweep segment no %1 averaged over %2 readings")
                             .arg(i)
                             .arg(averages));
        else
            logger.debug(QStringLiteral("Sweep segment no %1").arg(i));
        if (stopped) {
            logger.debug(QStringLiteral("Stopping sweeping as signalled"));
            break;
        }
        // Continuous mode switched off in the sweep settings ends the pass here.
        if (pass == Pass::Continuous && !continuousSweep_)
            break;
        try {
            const int64_t start = plan.grid.segmentStart(i), stop = plan.grid.segmentStop(i);
            const Segment seg = averaging ? readAveragedSegment(vna, start, stop, averages)
                                          : readSegment(vna, start, stop);
            // Stopped during the re-reads, or before the first reading of an averaged
            // segment: nothing to hand over.
            if (seg.frequencies.empty() || seg.s11.empty())
                continue;
            if (pass == Pass::First) {
                // Set from the segment index, which also removes the rounding left by the small
                // steps added during averaging. With 10 segments, finishing i = 2 gives 30.
                percentage = double(i + 1) * 100.0 / n;
                logger.debug(QStringLiteral("Saving acquired data"));
                deliveredPoints += int64_t(seg.frequencies.size());
                saveData(seg.frequencies, seg.s11, seg.s21, !handedOver);
                handedOver = true;
            } else {
                // The points keep the frequencies of the first pass.
                logger.debug(QStringLiteral("Updating acquired data"));
                // The offset is passed as a segment index, not as a point index; updateData()
                // multiplies it by the points per segment.
                updateData(seg.s11, seg.s21, i, plan.points);
            }
        } catch (const NanoVNAValueException &e) {
            fail(QString::fromStdString(e.what()), false);
        } catch (const NanoVNASerialException &e) {
            fail(QString::fromStdString(e.what()), true);
        } catch (const std::bad_alloc &) {
            fail(outOfMemoryMessage(), false);
        }
        // A failure in the last segment has set stopped by now, and an empty segment has skipped
        // this through continue. Only a pass that went through to its last segment is reported as
        // done.
        if (i == n - 1 && !stopped) {
            if (pass == Pass::First)
                firstPassComplete = true;
            passDone();
        }
    }
}

// Devices with one fixed count get a sentence without a range. With both limits at 101 and 201
// points asked for, it says "measures 101 points per segment, not 201".
QString SweepWorker::segmentPointsMessage(int points, int minPoints, int maxPoints) {
    if (minPoints == maxPoints)
        return QStringLiteral("This analyser measures %1 points per segment, not %2 - check the "
                              "points per segment in the sweep settings.")
            .arg(minPoints)
            .arg(points);
    return QStringLiteral("This analyser measures %1 to %2 points per segment, not %3 - check "
                          "the points per segment in the sweep settings.")
        .arg(minPoints)
        .arg(maxPoints)
        .arg(points);
}

// Ends the sweep with an error. fatal selects the signal for a lost port instead of the one for
// bad data. The state is set before the signal, as in refuseQuietly(), and run() still does its
// closing steps and emits finished afterwards.
void SweepWorker::fail(const QString &message, bool fatal) {
    // A stop was asked for (Stop, a Disconnect that closed the port under the read): the read
    // it cut short is no failure.
    if (stopped) {
        logger.debug(QStringLiteral("Stopping sweeping as signalled (%1)").arg(message));
        return;
    }
    setError(message);
    stopped = true;
    running = false;
    if (fatal)
        Q_EMIT signals.fatalSweepError();
    else
        Q_EMIT signals.sweepError();
}

// Reads one segment until it is right, gives up by throwing, or returns an empty Segment after a
// stop. Callers must test for that empty result. Unreadable replies and refused segments have
// separate limits, so a few garbled replies do not use up the attempts for a refusal.
SweepWorker::Segment SweepWorker::readSegment(VNA &vna, int64_t start, int64_t stop) {
    // Unreadable replies, counted for each reply across the re-reads of this segment.
    QHash<QString, int> failures;
    // attempt goes up only in the SegmentRefused handler. Re-reads after bad data come back here
    // with the same number; countBadReading() limits those.
    for (int attempt = 1;;) {
        logger.debug(QStringLiteral("Setting sweep range to %1 to %2").arg(start).arg(stop));
        logger.debug(QStringLiteral("Reading frequencies"));
        const SegmentReading reading = vna.readSegment(start, stop, vna.segmentPoints());
        try {
            // NanoVNASerialException and NanoVNAValueException thrown in here pass the handler
            // below, since they are not derived from SegmentRefused, and go straight to
            // sweepPass(). Only a refusal is tried again.
            switch (reading.failure) {
            case SegmentReading::Failure::NoReply:
                if (reading.part == QLatin1String("frequencies")) {
                    logger.warning(QStringLiteral("Read no frequencies"));
                    throw NanoVNASerialException(
                        noReplyMessage(QStringLiteral("frequencies")).toStdString());
                }
                logger.warning(QStringLiteral("Read no values"));
                throw NanoVNASerialException(noReplyMessage(QStringLiteral("data")).toStdString());
            case SegmentReading::Failure::BadData:
            case SegmentReading::Failure::Damaged:
                // A reading marked final is not repeated: its reason becomes the error of the
                // sweep at once.
                if (reading.final)
                    throw NanoVNAValueException(reading.reason.toStdString());
                // A Stop ends the re-reads at once: the bad readings before it are no failure.
                if (!stopped)
                    countBadReading(reading, failures[reading.part]);
                // Tested again because countBadReading() can wait, and a stop may have arrived
                // during that time.
                if (stopped) {
                    logger.debug(QStringLiteral("Stopping re-reading as signalled"));
                    return {};
                }
                continue;
            case SegmentReading::Failure::Refused:
                throw SegmentRefused(
                    QStringLiteral("it answered \"%1\"").arg(reading.reason).toStdString());
            case SegmentReading::Failure::None:
                break;
            }
            // A reply that can be read may still belong to another range or point count. Accepting
            // it would put values at frequencies that were not asked for, so it is treated like a
            // refusal.
            const QString mismatch =
                segment_mismatch(reading.frequenciesHz, start, stop, vna.segmentPoints());
            if (!mismatch.isEmpty())
                throw SegmentRefused(mismatch.toStdString());
            // Later code pairs frequencies and values by index, so lists of different length are
            // rejected here.
            if (reading.s11.size() != reading.frequenciesHz.size() ||
                reading.s21.size() != reading.frequenciesHz.size())
                throw SegmentRefused(QStringLiteral("it returned %1 frequencies, %2 S11 and %3 "
                                                    "S21 values")
                                         .arg(reading.frequenciesHz.size())
                                         .arg(reading.s11.size())
                                         .arg(reading.s21.size())
                                         .toStdString());
            logger.debug(QStringLiteral("Read %1 values").arg(reading.s11.size()));
            Segment seg;
            seg.frequencies = reading.frequenciesHz;
            seg.s11.reserve(reading.s11.size());
            seg.s21.reserve(reading.s21.size());
            for (const std::complex<double> &v : reading.s11)
                seg.s11.emplace_back(v.real(), v.imag());
            for (const std::complex<double> &v : reading.s21)
                seg.s21.emplace_back(v.real(), v.imag());
            return seg;
        } catch (const SegmentRefused &e) {
            const QString why = QString::fromStdString(e.what());
            logger.warning(QStringLiteral("The analyser did not sweep %1 Hz to %2 Hz (attempt %3 "
                                          "of %4): %5")
                               .arg(start)
                               .arg(stop)
                               .arg(attempt)
                               .arg(kSegmentAttempts)
                               .arg(why));
            // With three attempts, the first two refusals lead to another read and the third ends
            // the sweep. A stop also throws from here, but fail() then sees stopped and reports no
            // error.
            if (attempt >= kSegmentAttempts || stopped)
                throw NanoVNAValueException(
                    QStringLiteral("The analyser did not sweep %1 Hz to %2 Hz: %3.")
                        .arg(start)
                        .arg(stop)
                        .arg(why)
                        .toStdString());
            ++attempt;
        }
    }
}

// Counts a bad reply and throws at 20. failures is the caller's counter for this part, so trouble
// with one part does not use up the allowance of another. Frequencies are counted without a pause;
// for other parts a wait comes first.
void SweepWorker::countBadReading(const SegmentReading &reading, int &failures) {
    const QString &part = reading.part;
    logger.debug(QStringLiteral("Re-reading %1").arg(part));
    if (part == QLatin1String("frequencies")) {
        // Counted by entry: twenty bad entries in one reply end the read at once.
        const int before = failures;
        // A reply counts for at least one failure, even with no bad entries listed. Three replies
        // with 7 bad entries each give 7, 14 and 21: the second passes 10 and is logged as an
        // error, the third reaches the limit and throws.
        failures += std::max(1, reading.badEntries);
        // Compares the counts before and after, because the sum can jump over 10. This way the
        // error is logged once, whatever the size of the step.
        if (before < 10 && failures >= 10)
            logger.error(QStringLiteral("Tried and failed %1 times to read frequencies.").arg(10));
        if (failures >= 20) {
            logger.critical(
                QStringLiteral("Tried and failed to read frequencies from the NanoVNA %1 times.")
                    .arg(20));
            throw NanoVNAValueException(
                QStringLiteral("Failed reading frequencies %1 times.").arg(20).toStdString());
        }
        return;
    }
    // Gives the device about 200 ms before the next read, in slices of 10 ms so that a stop is
    // noticed quickly. Reaching the limit of 20 therefore takes about 4 seconds of waiting. A wait
    // cut short by a stop is not counted as a failure.
    for (int waitedMs = 0; waitedMs < 200 && !stopped; waitedMs += 10)
        QThread::msleep(10);
    if (stopped)
        return;
    ++failures;
    if (failures == 10)
        logger.error(
            QStringLiteral("Tried and failed to read %1 %2 times.").arg(part).arg(failures));
    if (failures >= 20) {
        logger.critical(QStringLiteral("Tried and failed to read %1 %2 times. Giving up.")
                            .arg(part)
                            .arg(failures));
        throw NanoVNAValueException(
            QStringLiteral("Failed reading %1 %2 times.\n"
                           "Data outside expected valid ranges, or in an unexpected format."
                           "\n\nYou can disable data validation on the device settings "
                           "screen.")
                .arg(part)
                .arg(failures)
                .toStdString());
    }
}

// Reads the segment count times, then truncates and averages S11 and S21 separately. A stop before
// the first complete reading gives empty lists, which sweepPass() skips; a stop after that goes on
// with the readings collected so far.
SweepWorker::Segment SweepWorker::readAveragedSegment(VNA &vna, int64_t start, int64_t stop,
                                                      int count) {
    logger.info(
        QStringLiteral("Reading %1 averages from %2 to %3").arg(count).arg(start).arg(stop));
    std::vector<std::vector<Pair>> readings11, readings21;
    Segment result;
    for (int r = 1; r <= count; ++r) {
        if (stopped) {
            logger.debug(QStringLiteral("Stopping averaging as signalled"));
            break;
        }
        logger.debug(QStringLiteral("Reading average no %1 / %2").arg(r).arg(count));
        Segment seg = readSegment(vna, start, stop);
        if (seg.s11.empty())
            break; // stopped during the re-reads
        readings11.push_back(std::move(seg.s11));
        readings21.push_back(std::move(seg.s21));
        // Overwritten by each reading, so the result carries the frequencies of the last one.
        // readSegment() has checked each list against the same range.
        result.frequencies = std::move(seg.frequencies);
        // Each reading moves the progress by its share of the segment: with 10 segments and 4
        // averages that is 2.5. The signal after it announces progress only, as the store gets its
        // data once the whole segment is averaged.
        percentage = percentage + 100.0 / (double(segmentCount) * count);
        Q_EMIT signals.updated();
    }
    logger.debug(QStringLiteral("Post-processing averages"));
    // Read once after the last reading, so both parameters are truncated by the same number.
    const int truncates = truncates_;
    logger.debug(
        QStringLiteral("Truncating %1 values by %2").arg(readings11.size()).arg(truncates));
    logger.debug(QStringLiteral("Truncating from %1 values to %2")
                     .arg(readings11.size())
                     .arg(int(readings11.size()) - truncates));
    const auto kept11 = truncate_readings(readings11, truncates);
    logger.debug(QStringLiteral("Truncating from %1 values to %2")
                     .arg(readings21.size())
                     .arg(int(readings21.size()) - truncates));
    const auto kept21 = truncate_readings(readings21, truncates);
    logger.debug(QStringLiteral("Averaging %1 values").arg(kept11.size()));
    result.s11 = average_points(kept11);
    result.s21 = average_points(kept21);
    return result;
}

// Hands one segment of the first pass to the store: pair the values with their frequencies,
// correct them, append them to the sweep. With first set, the segment starts a new sweep in place
// of the previous one.
void SweepWorker::saveData(const std::vector<int64_t> &frequencies,
                           const std::vector<Pair> &values11, const std::vector<Pair> &values21,
                           bool first) {
    // An empty hand-over would replace the shown sweep by nothing.
    if (values11.empty() || frequencies.empty() || values21.empty())
        return;
    logger.debug(QStringLiteral("Calculating data including corrections"));
    DatapointList raw11, raw21;
    raw11.reserve(values11.size());
    raw21.reserve(values11.size());
    for (size_t i = 0; i < values11.size() && i < frequencies.size() && i < values21.size(); ++i) {
        raw11.emplace_back(frequencies[i], values11[i].first, values11[i].second);
        raw21.emplace_back(frequencies[i], values21[i].first, values21[i].second);
    }
    // Only the new segment is corrected and handed over: a long sweep costs what it measures.
    auto corrected = applyCalibration(raw11, raw21);
    if (first) {
        // The worker lets go of the previous sweep before room for the new one is reserved, so it
        // does not keep the old lists in memory itself. It also makes the offset below zero for a
        // first segment.
        mine_.reset();
        store_.reserveSweep(size_t(std::max<int64_t>(plannedPoints, 0)));
    }
    const bool keepRaw = keepRawLists;
    const size_t offset = mine_ ? mine_->s11->size() : 0;
    // Uncorrected, the segment needs no raw copy: the shown lists are the raw ones.
    const bool plain = corrected.first == raw11 && corrected.second == raw21;
    // Passed to the store to keep the raw lists in step with the shown ones. It must run before
    // the segment is added to the shown lists: holdRawLists() may copy those, and the insert after
    // it would then add the segment a second time.
    const auto raw = [&] {
        if (first) {
            // A new sweep starts with empty raw lists, and the state is decided anew. An
            // uncorrected first segment needs no copy; the first later segment that is changed by
            // a correction makes holdRawLists() take over what was shown until then.
            rawData11.clear();
            rawData21.clear();
            rawShown_ = keepRaw && plain;
        }
        if (!keepRaw || (rawShown_ && plain))
            return;
        holdRawLists();
        // Room for the whole planned sweep is reserved in one go, so the lists are not moved and
        // copied again as the segments come in.
        if (rawData11.capacity() < size_t(std::max<int64_t>(plannedPoints, 0))) {
            rawData11.reserve(size_t(std::max<int64_t>(plannedPoints, 0)));
            rawData21.reserve(size_t(std::max<int64_t>(plannedPoints, 0)));
        }
        rawData11.insert(rawData11.end(), raw11.begin(), raw11.end());
        rawData21.insert(rawData21.end(), raw21.begin(), raw21.end());
    };
    logger.debug(QStringLiteral("Saving data to application (%1 and %2 points)")
                     .arg(offset + corrected.first.size())
                     .arg(offset + corrected.second.size()));
    // The result may be null, in which case nothing of this segment was published and
    // handOverWhole() delivers the sweep from the worker's own snapshot instead.
    SweepSnapshotPtr published =
        store_.appendSweepData(first, corrected.first, corrected.second, raw);
    if (published)
        mine_ = std::move(published);
    else
        handOverWhole(offset, corrected.first, corrected.second);
    logger.debug(QStringLiteral("Sending \"updated\" signal"));
    Q_EMIT signals.updated();
}

// Builds full lists from the worker's last snapshot plus the given points at offset, and saves
// them as a complete sweep. Both passes use it when the store returns no snapshot for the partial
// change.
void SweepWorker::handOverWhole(size_t offset, const DatapointList &s11, const DatapointList &s21) {
    DatapointList all11, all21;
    if (mine_) {
        all11 = *mine_->s11;
        all21 = *mine_->s21;
    }
    // Grows the list only when needed. Appending 101 points at offset 101 to 101 existing ones
    // gives 202, while replacing 101 points at offset 101 in a list of 303 leaves it at 303.
    all11.resize(std::max(all11.size(), offset + s11.size()));
    all21.resize(std::max(all21.size(), offset + s21.size()));
    std::copy(s11.begin(), s11.end(), all11.begin() + long(offset));
    std::copy(s21.begin(), s21.end(), all21.begin() + long(offset));
    mine_.reset();
    mine_ = store_.saveSweep(std::move(all11), std::move(all21));
}

// Reports a finished pass with the corrected lists of the worker's own snapshot, not with whatever
// the store shows at that moment. Nothing is sent when reporting is off or no segment was handed
// over.
void SweepWorker::passDone() {
    if (!reportPasses || !mine_)
        return;
    Q_EMIT signals.passCompleted(*mine_->s11, *mine_->s21);
}

// Replaces one segment of the sweep with the values of a continuous pass. offset is the segment
// index and points the planned points per segment. Without a sweep of its own to update, it does
// nothing.
void SweepWorker::updateData(const std::vector<Pair> &values11, const std::vector<Pair> &values21,
                             int offset, int points) {
    logger.debug(
        QStringLiteral("Calculating data and inserting in existing data at offset %1").arg(offset));
    if (!mine_)
        return;
    // Held here: the hand-over below replaces mine_.
    const SweepSnapshotPtr before = mine_;
    const DatapointList &shown11 = *before->s11;
    const DatapointList &shown21 = *before->s21;
    // Converted to size_t before multiplying: segment 2 with 101 points starts at index 202.
    const size_t at = size_t(offset) * size_t(points);
    DatapointList raw11, raw21;
    for (size_t i = 0; i < values11.size() && i < values21.size(); ++i) {
        const size_t k = at + i;
        // A pass that returns more points than the first pass delivered there: the extra
        // points have no place in the sweep and are dropped.
        if (k >= shown11.size() || k >= shown21.size())
            break;
        // Both raw points take the frequency from the S11 list, so S11 and S21 match exactly and
        // correctCalibrated() can pair them.
        raw11.emplace_back(shown11[k].freq, values11[i].first, values11[i].second);
        raw21.emplace_back(shown11[k].freq, values21[i].first, values21[i].second);
    }
    if (raw11.empty())
        return;
    auto corrected = applyCalibration(raw11, raw21);
    const bool plain = corrected.first == raw11 && corrected.second == raw21;
    // Uncorrected values need no raw copy while the shown lists are the raw ones. Otherwise the
    // raw lists are detached first and then overwritten at the same positions as the shown points.
    const auto raw = [&] {
        if (rawShown_ && plain)
            return;
        holdRawLists();
        // The raw lists may be shorter than the sweep, for example empty when keepRawLists was off
        // during the first pass, so each index is checked and points without a place are left out.
        for (size_t j = 0; j < raw11.size(); ++j) {
            if (at + j < rawData11.size())
                rawData11[at + j] = raw11[j];
            if (at + j < rawData21.size())
                rawData21[at + j] = raw21[j];
        }
    };
    logger.debug(QStringLiteral("Saving data to application (%1 and %2 points)")
                     .arg(shown11.size())
                     .arg(shown21.size()));
    // As in saveData(), a null result means that the change was not published, and the whole sweep
    // is handed over with this segment replaced.
    SweepSnapshotPtr published = store_.updateSweepData(at, corrected.first, corrected.second, raw);
    if (published)
        mine_ = std::move(published);
    else
        handOverWhole(at, corrected.first, corrected.second);
    logger.debug(QStringLiteral("Sending \"updated\" signal"));
    Q_EMIT signals.updated();
}
