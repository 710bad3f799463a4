#pragma once

#include "core/analysis/TDRProfile.h"
#include "core/rf/Datapoint.h"

#include <QWidget>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class Vantrel;

// The "TDR" tool window: the velocity factor, the reflection profile of the main window's S11
// sweep and the cable length estimated from it. The TDR charts draw `profile`.
class TDRWindow : public QWidget {
    Q_OBJECT
public:
    explicit TDRWindow(Vantrel *app);

    // Recomputes from the main window's S11 list, taking the data lock.
    void updateTDR();
    // The same with the data lock already held by the caller (the main window's refresh).
    void updateTDR(const DatapointList &s11);

    TDRProfile profile;

    QComboBox *tdr_velocity_dropdown = nullptr;
    QLineEdit *tdr_velocity_input = nullptr;
    QLabel *tdr_result_label = nullptr;
    // Under the length: how far the sweep's frequency step can see.
    QLabel *tdr_range_label = nullptr;
    QFormLayout *layout = nullptr;

Q_SIGNALS:
    // After every successful computation.
    void updated();

private:
    // Enables the field for "Custom", else shows the entry's factor in it.
    void applyVelocityChoice();

    Vantrel *app;
};
