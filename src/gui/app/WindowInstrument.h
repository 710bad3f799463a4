// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/remote/AppStateInstrument.h"

class Vantrel;

// The instrument a script drives in the window: the sweep fields, the sweep settings window's
// modes and points, the window's markers, and sweeps started and stopped as "Sweep" and "Stop"
// do, so the person watching sees every change where they would make it themselves.
class WindowInstrument : public AppStateInstrument {
    Q_OBJECT
public:
    WindowInstrument(Vantrel &window, QObject *parent);

    Range range() const override;
    void setRange(const Range &range) override;
    int segments() const override;
    void setSegments(int segments) override;
    void setPointsPerSegment(int points) override;
    int averages() const override;
    void setAverages(int averages) override;
    bool continuous() const override;
    void setContinuous(bool on) override;

    bool sweeping() const override;
    QString startSweep() override;
    void abortSweep() override;

    int markerCount() const override;
    int64_t markerFrequency(int marker) const override;
    void setMarkerFrequency(int marker, int64_t hz) override;

private:
    Vantrel &window_;
};
