#pragma once

#include "rf/Datapoint.h"
#include "sweep/WorkerSignals.h"

#include <QRunnable>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class AppState;
class VNA;

// Sweeps a range in 101-point segments on a thread-pool thread, validating, retrying,
// averaging and correcting, and hands the growing result to AppState::saveData. One object
// runs every sweep (auto-deletion off).
class SweepWorker : public QRunnable {
public:
    explicit SweepWorker(AppState &app);
    ~SweepWorker() override;

    void run() override;

    // The texts of the start, stop and segment fields, handed over when a sweep starts.
    void setInputs(const QString &start, const QString &stop, const QString &segments);
    void setVNA(std::shared_ptr<VNA> vna);
    void setContinuousSweep(bool continuous);
    void setAveraging(bool averaging, const QString &averages, const QString &truncates);

    // Offset delay first, then the current calibration snapshot.
    std::pair<DatapointList, DatapointList> applyCalibration(DatapointList s11,
                                                             DatapointList s21) const;

    QString errorMessage() const;

    WorkerSignals signals;
    std::atomic<bool> stopped{false};
    std::atomic<bool> running{false};
    std::atomic<double> percentage{0.0};
    std::atomic<double> offsetDelay{0.0}; // seconds

    // Guarded by app.dataLock.
    DatapointList data11, data21, rawData11, rawData21;

private:
    AppState &app_;
    mutable std::mutex stateLock_;
    std::shared_ptr<VNA> vna_;
    QString start_, stop_, segments_;
    QString errorMessage_;
    int noSweeps_ = 1;
    bool continuousSweep_ = false;
    bool averaging_ = false;
    int averages_ = 3;
    int truncates_ = 0;
};
