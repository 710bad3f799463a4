// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The main window's sweep controls as the tool windows use them: the range as typed, starting a
// sweep and whether one runs, the sweep's name, and the read-outs that follow a setting.
class SweepControls {
public:
    virtual ~SweepControls() = default;

    // The start and stop fields and the segment count, as they read now.
    virtual QString startText() const = 0;
    virtual QString stopText() const = 0;
    virtual QString segmentsText() const = 0;
    // Puts a range in the fields as the user would type it: centre, span and step follow.
    virtual void enterRange(const QString &start, const QString &stop) = 0;
    // The same with a segment count (a calibration's range).
    virtual void enterRange(const QString &start, const QString &stop, const QString &segments) = 0;

    // What the Sweep button does (refused with a status note when it cannot start).
    virtual void startSweep() = 0;
    // A sweep runs: its Stop button is live.
    virtual bool sweepRunning() const = 0;
    // The name given to the sweeps from now on; empty for the default.
    virtual void setSweepTitle(const QString &title) = 0;
    // The step read-out again, after a setting that changes the points.
    virtual void sweepSettingsChanged() = 0;
    // The window's title again, after a correction of the sweep changed.
    virtual void correctionChanged() = 0;
};
