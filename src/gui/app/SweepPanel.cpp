// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/SweepPanel.h"

#include "core/hardware/Capabilities.h"
#include "core/hardware/VNA.h"
#include "core/log/Logging.h"
#include "core/rf/RFTools.h"
#include "core/sweep/BoardRange.h"
#include "core/sweep/SweepFields.h"
#include "core/sweep/SweepGrid.h"
#include "core/sweep/SweepLimits.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/LeftColumn.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");

// Analyser ranges stay below 100 GHz; the widest step text has four digits and a prefix.
QStringList stepLabelSamples() {
    QStringList samples{QStringLiteral("Hz/step")};
    for (int exponent = 0; exponent <= 11; ++exponent)
        for (double mantissa : {8.888, 88.88, 888.8})
            samples << RFTools::formatShortFrequency(mantissa * std::pow(10.0, exponent)) +
                           QStringLiteral("/step");
    return samples;
}

int widest(const QFontMetrics &metrics, const QStringList &texts) {
    int width = 0;
    for (const QString &t : texts)
        width = qMax(width, metrics.horizontalAdvance(t));
    return width;
}
} // namespace

SweepPanel::SweepPanel(Vantrel &window)
    : QObject(&window)
    , window_(window) {}

void SweepPanel::build(QVBoxLayout *leftColumn) {
    auto *form = new QFormLayout(left_column::addBox(QStringLiteral("Sweep control"), leftColumn));
    // With large fonts the segment row does not fit beside its label in the narrow box.
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    buildRangeFields(form);
    buildSegmentsRow(form);
    form->addRow(left_column::button(QStringLiteral("Sweep settings ..."), this,
                                     [this] { window_.displaySweepSettingsWindow(); }));
    sweepProgressBar = new QProgressBar;
    sweepProgressBar->setMaximum(100);
    sweepProgressBar->setValue(0);
    form->addRow(sweepProgressBar);
    buildButtons(form);
}

void SweepPanel::buildRangeFields(QFormLayout *form) {
    auto *fieldsRow = new QHBoxLayout;
    auto *leftForm = new QFormLayout;
    auto *rightForm = new QFormLayout;
    // Nested forms inherit no spacing (the outer form's differs across and down): Qt then
    // counts a spacing of -1 in their minimum width and squeezes the labels to pay for it.
    const int spacing = form->horizontalSpacing() >= 0 ? form->horizontalSpacing() : 6;
    for (QFormLayout *nested : {leftForm, rightForm})
        nested->setHorizontalSpacing(spacing);
    auto *line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    fieldsRow->addLayout(leftForm);
    fieldsRow->addWidget(line);
    fieldsRow->addLayout(rightForm);
    const auto field = [](int minimumWidth) {
        auto *f = new FrequencyInputWidget;
        f->setAlignment(Qt::AlignRight);
        if (minimumWidth > 0)
            f->setMinimumWidth(minimumWidth);
        return f;
    };
    sweepStartInput = field(60);
    sweepEndInput = field(0);
    sweepCenterInput = field(60);
    sweepSpanInput = field(0);
    leftForm->addRow(QStringLiteral("Start"), sweepStartInput);
    leftForm->addRow(QStringLiteral("Stop"), sweepEndInput);
    rightForm->addRow(QStringLiteral("Center"), sweepCenterInput);
    rightForm->addRow(QStringLiteral("Span"), sweepSpanInput);
    form->addRow(fieldsRow);
    // User edits of one pair recompute the other; any change of start or stop the step.
    connect(sweepStartInput, &QLineEdit::textEdited, this, &SweepPanel::updateCenterSpan);
    connect(sweepStartInput, &QLineEdit::textChanged, this, &SweepPanel::updateStepSize);
    connect(sweepEndInput, &QLineEdit::textEdited, this, &SweepPanel::updateCenterSpan);
    connect(sweepEndInput, &QLineEdit::textChanged, this, &SweepPanel::updateStepSize);
    connect(sweepCenterInput, &QLineEdit::textEdited, this, &SweepPanel::updateStartEnd);
    connect(sweepSpanInput, &QLineEdit::textEdited, this, &SweepPanel::updateStartEnd);
}

void SweepPanel::buildSegmentsRow(QFormLayout *form) {
    sweepCountInput =
        new QLineEdit(window_.settings.value(QStringLiteral("Segments"), "1").toString());
    sweepCountInput->setAlignment(Qt::AlignRight);
    sweepCountInput->setFixedWidth(60);
    sweepStepLabel = new QLabel(QStringLiteral("Hz/step"));
    sweepStepLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *segmentsRow = new QHBoxLayout;
    segmentsRow->addWidget(sweepCountInput);
    segmentsRow->addWidget(sweepStepLabel);
    form->addRow(QStringLiteral("Segments"), segmentsRow);
    connect(sweepCountInput, &QLineEdit::textEdited, this, &SweepPanel::updateStepSize);
    connect(sweepCountInput, &QLineEdit::textEdited, this, [this] { storeSegmentCount = true; });
}

void SweepPanel::buildButtons(QFormLayout *form) {
    btnSweep = left_column::button(QStringLiteral("Sweep"), this, [this] { sweep(); });
    btnSweep->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    btnStopSweep = left_column::button(QStringLiteral("Stop"), this, [this] { stopSweep(); });
    btnStopSweep->setShortcut(QKeySequence(Qt::Key_Escape));
    btnStopSweep->setDisabled(true);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(btnSweep);
    buttons->addWidget(btnStopSweep);
    form->addRow(buttons);
}

void SweepPanel::sweep() {
    AppState &state = window_.state;
    // The last run may have ended with its "finished" still queued: handled now, it cannot give
    // this sweep's controls back while it runs.
    if (state.threadpool.activeThreadCount() == 0)
        QCoreApplication::sendPostedEvents(&window_, QEvent::MetaCall);
    if (window_.connection->isBusy()) {
        window_.showStatus(QStringLiteral("Still connecting: the sweep starts once connected."),
                           5000);
        return;
    }
    if (!state.serial.isOpen()) {
        window_.showStatus(QStringLiteral("Not connected: connect to the analyser first "
                                          "(\"Serial port control\" below)."),
                           8000);
        return;
    }
    sweepProgressBar->setValue(0);
    btnSweep->setDisabled(true);
    btnStopSweep->setEnabled(true);
    toggleSweepSettings(true);
    Q_EMIT starting();
    if (storeSegmentCount && is_digits(sweepCountInput->text()))
        window_.settings.setValue(QStringLiteral("Segments"), sweepCountInput->text());

    // One worker object runs every sweep: never start it while a run (one stopped, or ended by
    // a failure) is still winding down. The start waits for it off the GUI thread.
    if (state.threadpool.activeThreadCount() > 0) {
        queueSweepStart();
        return;
    }
    startWorker();
}

void SweepPanel::startWorker() {
    AppState &state = window_.state;
    state.worker->stopped = false;
    if (state.vna) {
        // Swept all the same: harmonics-mode boards measure there, less well.
        const QString start = sweepStartInput->text(), stop = sweepEndInput->text();
        const bool standard = start.isEmpty() || stop.isEmpty();
        const int64_t startHz = standard ? SweepWorker::StandardStartHz : parseFrequency(start);
        const int64_t stopHz = standard ? SweepWorker::StandardStopHz : parseFrequency(stop);
        const Capabilities &board = state.vna->capabilities();
        // A range that cannot be sent is refused by the sweep itself, with its own message.
        const QString beyond = board_range::argument_refusal(startHz, stopHz, board).isEmpty()
                                   ? board_range::beyond_warning(startHz, stopHz, board)
                                   : QString();
        if (!beyond.isEmpty())
            window_.showStatus(beyond, 10000);
    }
    logger.debug(QStringLiteral("Starting worker thread"));
    state.worker->setInputs(sweepStartInput->text(), sweepEndInput->text(),
                            sweepCountInput->text());
    state.threadpool.start(state.worker.get());
}

void SweepPanel::queueSweepStart() {
    logger.debug(QStringLiteral("Previous sweep still ending; starting once it has"));
    window_.showStatus(QStringLiteral("The previous sweep is still stopping; the sweep starts "
                                      "once it has ended."),
                       5000);
    if (!queuedSweepTimer_) {
        queuedSweepTimer_ = new QTimer(this);
        queuedSweepTimer_->setInterval(10);
        connect(queuedSweepTimer_, &QTimer::timeout, this, &SweepPanel::startQueuedSweep);
    }
    queuedSweepClock_.start();
    queuedSweepTimer_->start();
}

void SweepPanel::startQueuedSweep() {
    if (window_.state.threadpool.activeThreadCount() > 0) {
        // Bounded: a run that never ends (its port hangs beyond every wait) is not waited for.
        if (queuedSweepClock_.elapsed() < kQueuedSweepLimitMs)
            return;
        queuedSweepTimer_->stop();
        window_.showStatus(QStringLiteral("The previous sweep did not end; not sweeping."), 8000);
        window_.sweepFinished();
        return;
    }
    queuedSweepTimer_->stop();
    // The last signals of the run that ended come before this sweep's.
    QCoreApplication::sendPostedEvents(&window_, QEvent::MetaCall);
    if (!window_.state.serial.isOpen()) {
        window_.sweepFinished();
        return;
    }
    showRunning();
    sweepProgressBar->setValue(0);
    startWorker();
}

void SweepPanel::showRunning() {
    btnSweep->setDisabled(true);
    btnStopSweep->setEnabled(true);
    toggleSweepSettings(true);
}

bool SweepPanel::sweepQueued() const { return queuedSweepTimer_ && queuedSweepTimer_->isActive(); }

bool SweepPanel::sweepInProgress() const {
    return window_.state.threadpool.activeThreadCount() > 0 || sweepQueued();
}

void SweepPanel::stopSweep() {
    if (sweepQueued()) {
        queuedSweepTimer_->stop();
        window_.sweepFinished();
        return;
    }
    window_.state.worker->stopped = true;
}

void SweepPanel::toggleSweepSettings(bool disabled) {
    for (QLineEdit *f : std::initializer_list<QLineEdit *>{
             sweepStartInput, sweepEndInput, sweepSpanInput, sweepCenterInput, sweepCountInput})
        f->setDisabled(disabled);
}

void SweepPanel::showEnded(int percentage) {
    sweepProgressBar->setValue(percentage);
    btnSweep->setEnabled(true);
    btnStopSweep->setDisabled(true);
    toggleSweepSettings(false);
}

void SweepPanel::showProgress(int percentage) { sweepProgressBar->setValue(percentage); }

void SweepPanel::updateCenterSpan() {
    const auto cs = center_span_from(parseFrequency(sweepStartInput->text()),
                                     parseFrequency(sweepEndInput->text()));
    if (!cs)
        return;
    sweepSpanInput->setText(RFTools::formatSweepFrequency(double(cs->span)));
    sweepCenterInput->setText(RFTools::formatSweepFrequency(double(cs->center)));
}

void SweepPanel::updateStartEnd() {
    const auto se = start_stop_from(parseFrequency(sweepCenterInput->text()),
                                    parseFrequency(sweepSpanInput->text()));
    if (!se)
        return;
    sweepStartInput->setText(RFTools::formatSweepFrequency(double(se->start)));
    sweepEndInput->setText(RFTools::formatSweepFrequency(double(se->stop)));
}

void SweepPanel::updateStepSize() {
    const AppState &state = window_.state;
    // "max": the connected analyser's most (101 while none is).
    const int chosen = state.worker->pointsPerSegment.load();
    const int points =
        chosen > 0 ? chosen : std::max(101, state.vna ? state.vna->maxSegmentPoints() : 101);
    const auto text =
        step_label_text(parseFrequency(sweepSpanInput->text()), sweepCountInput->text(), points);
    if (!text)
        return;
    // A log sweep has no one step: the label tells how many segments it will take.
    const int64_t start = parseFrequency(sweepStartInput->text());
    const int64_t stop = parseFrequency(sweepEndInput->text());
    bool ok = false;
    const int segments = sweepCountInput->text().trimmed().toInt(&ok);
    if (state.worker->logSpacing && ok && segments > 0 && start > 0 && stop > start) {
        const SweepGrid grid =
            SweepGrid::makeLog(start, stop, segments, points, sweep_limits::kMaxSegments);
        if (grid.isLog()) {
            sweepStepLabel->setText(QStringLiteral("log, %1 seg").arg(grid.segments));
            return;
        }
    }
    sweepStepLabel->setText(*text);
}

void SweepPanel::fitFields() {
    // Room for the longest text the fields are given (nine digits, as "898.766667MHz") plus
    // the frame of the field.
    const QString sample = QStringLiteral("000.000000MHz");
    for (FrequencyInputWidget *field :
         {sweepStartInput, sweepEndInput, sweepCenterInput, sweepSpanInput}) {
        const QFontMetrics fm(field->font());
        QStyleOptionFrame option;
        option.initFrom(field);
        option.lineWidth =
            field->hasFrame()
                ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                : 0;
        const QSize text(fm.horizontalAdvance(sample) + 2 * 2 + fm.averageCharWidth(), fm.height());
        const int width =
            field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
        field->setMinimumWidth(width);
    }
}

void SweepPanel::sizeStepLabel(const QFont &font) {
    // The label is as wide as its widest text, so no step text is cut and the Segments row
    // keeps one shape from sweep to sweep.
    static const QStringList samples = stepLabelSamples();
    sweepStepLabel->setFont(font);
    const QMargins m = sweepStepLabel->contentsMargins();
    sweepStepLabel->setFixedWidth(widest(QFontMetrics(font), samples) + m.left() + m.right() +
                                  2 * sweepStepLabel->margin() + 2);
}
