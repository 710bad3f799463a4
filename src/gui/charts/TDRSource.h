// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TimeGate.h"

#include <functional>
#include <optional>

class QObject;
class TDRProfile;

// Where a time-domain chart takes the profile it draws from (the TDR window, which computes it
// from the sweep and holds the transform's settings and the gate): the chart needs no more of
// that window.
class TDRSource {
public:
    virtual ~TDRSource() = default;
    virtual const TDRProfile &tdrProfile() const = 0;
    // The vertical axis shows the step's reflection rather than the impedance.
    virtual bool showsReflection() const = 0;
    // The horizontal axis shows time rather than distance.
    virtual bool showsTime() const = 0;
    // The gate set, if any; null when the source has no gate at all.
    virtual std::optional<TimeGate> tdrGate() const = 0;
    virtual bool hasGate() const = 0;
    // Moves the gate (a drag on the chart).
    virtual void setGateSeconds(double startSeconds, double stopSeconds) = 0;
    // Calls `call` in `context`'s thread whenever the profile changed, for as long as
    // `context` lives.
    virtual void whenUpdated(QObject *context, std::function<void()> call) = 0;
};
