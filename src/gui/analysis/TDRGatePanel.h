// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TimeGate.h"
#include "core/rf/Datapoint.h"

#include <QGroupBox>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class TDRWindow;
class TDWindowChooser;
class Workbench;

// The time gate of the TDR window: where it lies (centre and span, or start and stop, in
// one-way metres of the window's velocity factor or in round-trip nanoseconds), its shape,
// and "Apply gate", which puts the gated response of the sweep beside it as the reference
// and keeps it for "Save gated ...". The TDR charts draw the gate and drag it.
class TDRGatePanel : public QGroupBox {
    Q_OBJECT
public:
    TDRGatePanel(Workbench &workbench, TDRWindow *window);

    // The gate as the fields give it; nothing while "Show gate" is off.
    std::optional<TimeGate> gate() const;
    // Moves the gate (round-trip seconds), as a drag on the chart does.
    void setGateSeconds(double startSeconds, double stopSeconds);
    // Rewrites the fields after the velocity factor changed (metres depend on it).
    void velocityChanged();

    // Gates the main window's S11 (and S21 when chosen); on success shows it as the reference
    // and keeps it; otherwise an error box names the cause and nothing changes.
    bool applyGate();
    // Writes the last gated response (S1P, or S2P with S21) to a file the user picks.
    bool saveGated();

    // The save dialog; tests replace it (an empty text cancels).
    std::function<QString()> chooseFile;

    DatapointList gatedS11, gatedS21;

    QCheckBox *showGate = nullptr;
    QComboBox *entry = nullptr; // "Centre and span", "Start and stop"
    QDoubleSpinBox *first = nullptr, *second = nullptr;
    QLabel *firstLabel = nullptr, *secondLabel = nullptr;
    QComboBox *unit = nullptr; // "m", "ns"
    TDWindowChooser *shapeChooser = nullptr;
    QComboBox *shape = nullptr;     // the chooser's
    QDoubleSpinBox *beta = nullptr; // the chooser's
    QCheckBox *gateS21 = nullptr;
    QPushButton *applyButton = nullptr, *saveButton = nullptr;
    QLabel *status = nullptr;

Q_SIGNALS:
    // The gate moved, changed shape, or was shown or hidden.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void keepStatusRoom();
    // Seconds of a field's value in the current unit, and back.
    double toSeconds(double value) const;
    double fromSeconds(double seconds) const;
    // Start and stop in seconds from the two fields.
    std::pair<double, double> startStop() const;
    void writeFields(double startSeconds, double stopSeconds);
    void entryChanged();
    void unitChanged();
    void describe();

    Workbench &bench;
    TDRWindow *window;
    // What the fields mean now, so a change of unit or entry can convert them.
    bool metres_ = true;
    bool centreSpan_ = true;
};
