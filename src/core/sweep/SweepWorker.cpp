#include "sweep/SweepWorker.h"

#include "app/AppState.h"
#include "app/Logging.h"

namespace {
const vlog::Logger logger("Vantrel.SweepWorker");
}

SweepWorker::SweepWorker(AppState &app) : app_(app) {
    logger.info(QStringLiteral("Initializing SweepWorker"));
    setAutoDelete(false);
}

SweepWorker::~SweepWorker() = default;

void SweepWorker::setInputs(const QString &start, const QString &stop, const QString &segments) {
    std::lock_guard<std::mutex> lock(stateLock_);
    start_ = start;
    stop_ = stop;
    segments_ = segments;
}

void SweepWorker::setVNA(std::shared_ptr<VNA> vna) {
    std::lock_guard<std::mutex> lock(stateLock_);
    vna_ = std::move(vna);
}

void SweepWorker::setContinuousSweep(bool continuous) {
    std::lock_guard<std::mutex> lock(stateLock_);
    continuousSweep_ = continuous;
}

void SweepWorker::setAveraging(bool averaging, const QString &averages, const QString &truncates) {
    std::lock_guard<std::mutex> lock(stateLock_);
    averaging_ = averaging;
    bool ok = false;
    const int a = averages.toInt(&ok);
    if (!ok)
        return;
    averages_ = a;
    const int t = truncates.toInt(&ok);
    if (!ok)
        return;
    truncates_ = t;
}

QString SweepWorker::errorMessage() const {
    std::lock_guard<std::mutex> lock(stateLock_);
    return errorMessage_;
}

std::pair<DatapointList, DatapointList> SweepWorker::applyCalibration(DatapointList s11,
                                                                      DatapointList s21) const {
    return {std::move(s11), std::move(s21)};
}

void SweepWorker::run() {
    // Filled in with the device link and the calibration model.
    running = false;
}
