// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <utility>

class Workbench;

// Base of the analyses of the analysis window: owns the analysis's panel and reaches the main
// window's sweep and markers. Runs on the GUI thread.
class Analysis : public QObject {
    Q_OBJECT
public:
    explicit Analysis(Workbench &workbench);
    ~Analysis() override;

    QWidget *widget() const { return panel; }
    virtual void runAnalysis() {}
    // Clears the result labels.
    virtual void reset() {}
    // Roll-off between two points of the current S21 sweep: (dB per octave, dB per decade).
    std::pair<double, double> calculateRolloff(int location1, int location2);

protected:
    struct Sweep {
        DatapointList s11, s21;
        int marker1Location = -1;
    };
    // Copies of the S11 and S21 lists taken together under the data lock, and marker 1's
    // location in them.
    Sweep takeSweep() const;
    // Moves marker `index` (0 for marker 1) to `freqHz` and shows `fieldText` in its field.
    // The data lock must not be held: the marker's update takes it.
    void moveMarker(int index, int64_t freqHz, const QString &fieldText);

    Workbench &bench;
    QPointer<QWidget> panel;
};
