// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/analysis/TDRProfile.h"
#include "core/rf/Datapoint.h"
#include "gui/charts/TDRSource.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class TDRGatePanel;
class TDWindowChooser;
class QFormLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class Workbench;

// The "TDR" tool window: the velocity factor, the reflection profile of the main window's S11
// sweep and the cable length estimated from it. The TDR charts draw `profile`.
class TDRWindow : public QWidget, public TDRSource {
    Q_OBJECT
public:
    TDRWindow(Workbench &workbench, QWidget *parent);

    // Recomputes from the main window's S11 list, taking the data lock.
    void updateTDR();
    // The same with the data lock already held by the caller (the main window's refresh).
    void updateTDR(const DatapointList &s11);

    // Places the window's TDR chart beside the controls.
    void setChart(QWidget *chart);
    QSize sizeHint() const override;

    // The transform the mode and window fields choose.
    TDRProfile::Settings transformSettings() const;
    // The horizontal axis in round-trip nanoseconds instead of one-way metres.
    bool showsTime() const override;
    // The step response as reflection (rho) instead of impedance.
    bool showsReflection() const override;
    // The velocity factor of the last computation (0.66 before the first).
    double velocityFactor() const { return velocity_; }

    TDRProfile profile;
    TDRGatePanel *gatePanel = nullptr;

    // What the TDR charts draw.
    const TDRProfile &tdrProfile() const override { return profile; }
    std::optional<TimeGate> tdrGate() const override;
    bool hasGate() const override { return gatePanel != nullptr; }
    void setGateSeconds(double startSeconds, double stopSeconds) override;
    void whenUpdated(QObject *context, std::function<void()> call) override;

    QComboBox *tdr_velocity_dropdown = nullptr;
    QLineEdit *tdr_velocity_input = nullptr;
    QLabel *tdr_result_label = nullptr;
    // Under the length: how far the sweep's frequency step can see.
    QLabel *tdr_range_label = nullptr;
    QComboBox *tdr_mode_dropdown = nullptr;
    TDWindowChooser *windowChooser = nullptr;
    QComboBox *tdr_window_dropdown = nullptr; // the chooser's shape and beta

    QDoubleSpinBox *tdr_kaiser_beta = nullptr;
    QComboBox *tdr_quantity_dropdown = nullptr; // "Impedance (Ω)", "Reflection (ρ)"
    QComboBox *tdr_axis_dropdown = nullptr;     // "Distance", "Time"
    // How a low-pass mode took the sweep down to 0 Hz, or why it could not.
    QLabel *tdr_lowpass_label = nullptr;
    QFormLayout *layout = nullptr; // the controls
    QVBoxLayout *chartColumn = nullptr;

Q_SIGNALS:
    // After every successful computation.
    void updated();

private:
    // Enables the field for "Custom", else shows the entry's factor in it.
    void applyVelocityChoice();

    void buildTransformRows();

    Workbench &bench;
    double velocity_ = 0.66;
};
