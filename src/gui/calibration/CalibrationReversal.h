// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QMessageBox>
#include <QObject>
#include <QString>

#include <utility>

class CalibrationWindow;
class Workbench;

// "Measure reversed" in the calibration window: a forward sweep, the user turns the device
// round, a second sweep of the same range, and all four S-parameters corrected through the
// calibration, shown and saved as an S2P. It asks through the window's boxes and hooks.
class CalibrationReversal : public QObject {
    Q_OBJECT
public:
    CalibrationReversal(Workbench &bench, CalibrationWindow &window);

    // The window's startReversalSweep and chooseS2PToSave as the user meets them.
    void installDefaults();
    void start();

private:
    // After each of the two sweeps.
    void sweepFinished();
    // Ends the measurement; a non-empty `failure` is logged and shown.
    void finish(const QString &failure);
    int ask(QMessageBox::Icon icon, const QString &text, int buttons);

    Workbench &bench_;
    CalibrationWindow &window_;
    // -1 idle, 0 forward sweep under way, 1 reversed sweep under way.
    int step_ = -1;
    std::pair<DatapointList, DatapointList> forward_;
    // The forward pass as the worker held it (before the offset delay), given back to the
    // worker once both passes are in: a later re-correction then shows the device as measured
    // forward, not the turned-round pass.
    std::pair<DatapointList, DatapointList> forwardRaw_;
};
