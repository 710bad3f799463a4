// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <utility>

// What the SCPI server drives: the sweep settings, sweeps, markers and data of one running
// program. The window and vantrel-cli serve each give one, so a script steers the same worker,
// through the same locks, as the buttons do. Everything runs on the thread that owns it.
class ScpiInstrument : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct Range {
        int64_t startHz = 0;
        int64_t stopHz = 0;
    };

    // The range the next sweep covers.
    virtual Range range() const = 0;
    virtual void setRange(const Range &range) = 0;
    virtual int segments() const = 0;
    virtual void setSegments(int segments) = 0;
    virtual int pointsPerSegment() const = 0;
    virtual void setPointsPerSegment(int points) = 0;
    // The points per segment the connected analyser measures (101 to 1024 when none is).
    virtual std::pair<int, int> pointsLimits() const = 0;
    // Readings averaged per segment; 1 when not averaging.
    virtual int averages() const = 0;
    virtual void setAverages(int averages) = 0;
    virtual bool continuous() const = 0;
    virtual void setContinuous(bool on) = 0;

    virtual bool connected() const = 0;
    // A sweep runs (or waits to start).
    virtual bool sweeping() const = 0;
    // Starts one sweep (or the continuous ones), as "Sweep" does; empty when it started,
    // else why not.
    virtual QString startSweep() = 0;
    virtual void abortSweep() = 0;

    // Markers count from 1.
    virtual int markerCount() const = 0;
    virtual int64_t markerFrequency(int marker) const = 0;
    virtual void setMarkerFrequency(int marker, int64_t hz) = 0;

    // Copies of the shown S11 and S21 lists.
    virtual std::pair<DatapointList, DatapointList> sweepData() const = 0;
    // The program's calibration corrects S11 (first) and S21 (second).
    virtual std::pair<bool, bool> calibrated() const = 0;
    // The connected analyser's board and firmware ("NanoVNA-H", "1.2.27"); empty when none.
    virtual std::pair<QString, QString> device() const = 0;

    // The settings *RST restores: a single sweep from 1 MHz to 800 MHz, one segment of 101
    // points, no averaging; a running sweep stops. Calibration and markers stay.
    virtual void reset() = 0;

Q_SIGNALS:
    // A sweep ended (also one that failed or was stopped).
    void sweepEnded();
    // A sweep failed; `fatal` when the analyser's port is lost.
    void sweepFailed(const QString &message, bool fatal);
};
