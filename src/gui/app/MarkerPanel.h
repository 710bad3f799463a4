// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/app/SweepSummary.h"
#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <QObject>

class Marker;
class QFormLayout;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class Vantrel;

// The main window's markers: the "Markers" box of the left column (a row per marker, "Hide
// data" and "Locked") and the column beside it with the markers' readouts, the mark of a sweep
// that ended early and the S11/S21 summary.
class MarkerPanel : public QObject {
    Q_OBJECT
public:
    explicit MarkerPanel(Vantrel &window);

    // The column's frame, hidden while the user keeps the readouts hidden.
    QFrame *buildFrame();
    // The box, with the markers the settings name (each prepared by the window).
    void buildBox(QVBoxLayout *leftColumn);
    // The readouts, the partial mark and the summary into the column.
    void buildReadouts();

    QFrame *marker_frame = nullptr;
    QVBoxLayout *marker_column = nullptr;
    QFormLayout *marker_control_layout = nullptr;
    QVBoxLayout *marker_data_layout = nullptr;
    QPushButton *showMarkerButton = nullptr;
    QRadioButton *lockedRadioButton = nullptr;
    QLabel *s11_min_swr_label = nullptr;
    QLabel *s11_min_rl_label = nullptr;
    QLabel *s21_min_gain_label = nullptr;
    QLabel *s21_max_gain_label = nullptr;
    // "partial: 1919 of 6060 points" above the summary while the data shown is such a sweep.
    QLabel *sweepPartialLabel = nullptr;

    void toggleMarkerFrame();
    // A sweep starts: the readouts and the summary of the last one go.
    void clearReadouts();
    // The summary of the lists shown, redone for what `change` names.
    void showSummary(const DatapointList &s11, const DatapointList &s21, const SweepChange &change);
    // The partial mark's text ("" when the data shown is whole).
    void showPartial(const QString &partial);
    // Tints a marker's field and explains in its tool tip when its text is not a frequency or
    // lies outside the sweep; the explanation also goes to the status bar after a user edit.
    void updateMarkerHint(Marker *marker, bool edited);

private:
    void addSummaryBox(const QString &title, const QString &first, QLabel *&a,
                       const QString &second, QLabel *&b);

    Vantrel &window_;
    // The summary labels' texts, updated by each refresh's change.
    SweepSummary summary_;
};
