// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

class FrequencyInputWidget;
class QFont;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;
class Vantrel;

// The "Sweep control" box of the main window: the range fields and their coupling, the segment
// count and its step, the progress, Sweep and Stop with their states, and a start that waits for
// the run before it to end.
class SweepPanel : public QObject {
    Q_OBJECT
public:
    explicit SweepPanel(Vantrel &window);

    // Builds the box at the top of the left column.
    void build(QVBoxLayout *leftColumn);

    FrequencyInputWidget *sweepStartInput = nullptr;
    FrequencyInputWidget *sweepEndInput = nullptr;
    FrequencyInputWidget *sweepCenterInput = nullptr;
    FrequencyInputWidget *sweepSpanInput = nullptr;
    QLineEdit *sweepCountInput = nullptr;
    // False while the segment count is one the program chose for a while (the demo's first
    // sweep): a sweep stores only a count the user typed or had stored.
    bool storeSegmentCount = true;
    QLabel *sweepStepLabel = nullptr;
    QProgressBar *sweepProgressBar = nullptr;
    QPushButton *btnSweep = nullptr;
    QPushButton *btnStopSweep = nullptr;

    void sweep();
    void stopSweep();
    // A sweep runs, or waits for the last one to end before it starts.
    bool sweepInProgress() const;
    // A start waits for the last run to end.
    bool sweepQueued() const;
    void toggleSweepSettings(bool disabled);
    // The controls once a run ended, with the share of it that was measured.
    void showEnded(int percentage);
    void showProgress(int percentage);
    void updateCenterSpan();
    void updateStartEnd();
    void updateStepSize();
    // The frequency fields wide enough for their longest usual text in the current font.
    void fitFields();
    // The step label as wide as its widest text in `font`, so the row keeps its shape.
    void sizeStepLabel(const QFont &font);

Q_SIGNALS:
    // A sweep starts: the readouts of the last one go.
    void starting();

private:
    void buildRangeFields(QFormLayout *form);
    void buildSegmentsRow(QFormLayout *form);
    void buildButtons(QFormLayout *form);
    void showRunning();
    // Starting a sweep: the worker starts at once, or, while the last run still winds down,
    // once it has ended (checked every 10 ms, given up after kQueuedSweepLimitMs).
    void startWorker();
    void queueSweepStart();
    void startQueuedSweep();

    static constexpr int kQueuedSweepLimitMs = 30000;
    Vantrel &window_;
    QTimer *queuedSweepTimer_ = nullptr;
    QElapsedTimer queuedSweepClock_;
};
