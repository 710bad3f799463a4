// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/remote/ScpiInstrument.h"

#include <vector>

class AppState;

// The instrument over the application state alone, as vantrel-cli serve drives it: the sweep
// settings are its own, sweeps run on the state's worker and thread pool, the data, the
// calibration and the analyser are the state's. The window's instrument builds on it and keeps
// the settings in the window's fields instead.
class AppStateInstrument : public ScpiInstrument {
    Q_OBJECT
public:
    static constexpr int kMarkers = 16;

    explicit AppStateInstrument(AppState &state, QObject *parent = nullptr);

    Range range() const override { return range_; }
    void setRange(const Range &range) override { range_ = range; }
    int segments() const override { return segments_; }
    void setSegments(int segments) override { segments_ = segments; }
    int pointsPerSegment() const override;
    void setPointsPerSegment(int points) override;
    std::pair<int, int> pointsLimits() const override;
    int averages() const override { return averages_; }
    void setAverages(int averages) override;
    bool continuous() const override;
    void setContinuous(bool on) override;

    bool connected() const override;
    bool sweeping() const override;
    QString startSweep() override;
    void abortSweep() override;

    int markerCount() const override { return int(markers_.size()); }
    int64_t markerFrequency(int marker) const override;
    void setMarkerFrequency(int marker, int64_t hz) override;

    std::pair<DatapointList, DatapointList> sweepData() const override;
    std::pair<bool, bool> calibrated() const override;
    std::pair<QString, QString> device() const override;
    void reset() override;

protected:
    // The reply of a sweep start that cannot be.
    static QString notConnectedMessage() { return QStringLiteral("no analyser connected"); }
    AppState &state_;

private:
    Range range_;
    int segments_ = 1;
    int averages_ = 1;
    std::vector<int64_t> markers_;
};
