// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/calibration/CalibrationReversal.h"

#include "core/app/AppState.h"
#include "core/app/RawSweep.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/Reversal.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/TouchstoneWriter.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>


namespace {

// Measures a two-port device in both directions with an instrument that gives S11 and S21 for each
// sweep. start() checks the preconditions and begins the forward sweep; sweepFinished() then runs
// twice, first to put the forward data aside and ask for the device to be turned round, then to
// combine both passes into four S-parameters, show them and offer to save them. step_ tells the
// two calls apart, and finish() is the common way out once the measurement has begun. The
// calibration is read again when the passes are combined, so it has to stay in place until then.
const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

const QString kTitle = QStringLiteral("Measure reversed");

} // namespace

// The window becomes the QObject parent and so deletes this object, which keeps the window
// reference valid for as long as slots can run.
CalibrationReversal::CalibrationReversal(Workbench &bench, CalibrationWindow &window)
    : QObject(&window)
    , bench_(bench)
    , window_(window) {}

// Fills the two hooks of the window with the real sweep and the real file dialog. Both lambdas
// capture `this`, so they may be called only while this object exists.
void CalibrationReversal::installDefaults() {
    window_.startReversalSweep = [this] {
        bench_.sweepControls().startSweep();
        // No sweep started (no device, or the connection was lost): no "finished" will come.
        return bench_.sweepControls().sweepRunning();
    };
    window_.chooseS2PToSave = [this] {
        QFileDialog dialog(&window_, QStringLiteral("Save both directions"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("s2p"));
        dialog.setNameFilter(QStringLiteral("Touchstone Files (*.s2p);;All files (*.*)"));
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // value(0) gives an empty string if nothing was selected; sweepFinished() treats that,
        // like a cancelled dialog, as a wish not to save.
        return dialog.selectedFiles().value(0);
    };
}

int CalibrationReversal::ask(QMessageBox::Icon icon, const QString &text, int buttons) {
    QMessageBox box(icon, kTitle, text, QMessageBox::StandardButtons(buttons), &window_);
    box.setTextFormat(Qt::PlainText);
    return window_.runBox(box);
}

void CalibrationReversal::start() {
    // One snapshot serves both calibration tests, so they judge the same calibration. The
    // conditions form a chain, and only the first that applies is shown.
    const std::shared_ptr<const Calibration> cal = bench_.state().calibration.snapshot();
    QString refusal;
    if (!cal->isCalculated || !cal->isValid2Port())
        refusal = QStringLiteral("Measuring both directions needs an applied calibration with "
                                 "through and isolation. Calibrate both ports first.");
    else if (bench_.state().worker->continuousSweep())
        refusal = QStringLiteral("Please disable continuous sweeping before measuring both "
                                 "directions.");
    else if (bench_.sweepControls().sweepRunning())
        refusal = QStringLiteral("Please wait for the current sweep to end, or stop it, before "
                                 "measuring both directions.");
    if (!refusal.isEmpty()) {
        ask(QMessageBox::Warning, refusal, QMessageBox::Ok);
        return;
    }
    if (ask(QMessageBox::Information,
            QStringLiteral("Connect the device between port 0 and port 1 of the NanoVNA "
                           "for the forward sweep.\n\nPress Ok when you are ready to "
                           "continue."),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // Disabled only now, after the refusals and the prompt, so those early returns have nothing to
    // undo. From here on finish() must run to enable it again.
    window_.btn_reversed->setDisabled(true);
    step_ = 0;
    // Connected before the sweep starts so its end cannot be missed, and uniquely so that one
    // sweep does not count as both passes.
    connect(&bench_.state().worker->signals, &WorkerSignals::finished, this,
            &CalibrationReversal::sweepFinished, Qt::UniqueConnection);
    if (!window_.startReversalSweep())
        finish(QStringLiteral("The sweep did not start."));
}

void CalibrationReversal::sweepFinished() {
    if (step_ == 0) {
        // Both copies are taken before the prompt, since the second sweep replaces the worker's
        // lists. forward_ goes into the combination; forwardRaw_ is what the worker gets back.
        forward_ = raw_sweep_with_delay(bench_.state());
        forwardRaw_ = bench_.state().worker->rawLists();
        step_ = 1;
        if (ask(QMessageBox::Information,
                QStringLiteral("Turn the device round: its port 2 on port 0 of the "
                               "NanoVNA, its port 1 on port 1. The same range is swept "
                               "again.\n\nPress Ok when you are ready to continue."),
                QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
            finish(QString());
            return;
        }
        if (!window_.startReversalSweep())
            finish(QStringLiteral("The sweep did not start."));
        return;
    }
    // A "finished" that belongs to neither pass ends the measurement without a message.
    if (step_ != 1) {
        finish(QString());
        return;
    }
    const auto reverse = raw_sweep_with_delay(bench_.state());
    QString error;
    // An empty result means the passes do not go together; `error` then carries the reason for the
    // message.
    const auto full = combine_reversed(*bench_.state().calibration.snapshot(), forward_.first,
                                       forward_.second, reverse.first, reverse.second,
                                       bench_.state().worker->interpolateCalibration, &error);
    if (!full) {
        finish(QStringLiteral("The two sweeps cannot be combined: %1").arg(error));
        return;
    }
    // Idle from here, although the slot is still connected while the save dialog is open: a sweep
    // that ends meanwhile meets the step_ test above instead of being combined as a reversed pass.
    step_ = -1;
    bench_.state().worker->setRawLists(std::move(forwardRaw_.first),
                                       std::move(forwardRaw_.second));
    // The lists were moved from; this leaves them in a definite empty state for the next run.
    forwardRaw_ = {};
    bench_.showFourParameters(
        full->s11, full->s21, full->s12, full->s22,
        QStringLiteral("Measure reversed %1")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
    const QString path = window_.chooseS2PToSave();
    // Saving is optional. By now the result is already on display, so neither a cancelled dialog
    // nor a failed write loses it.
    if (!path.isEmpty()) {
        QString writeError;
        if (write_s2p(path, full->s11, full->s21, full->s12, full->s22, &writeError))
            bench_.showStatus(
                QStringLiteral("Saved both directions to %1").arg(QDir::toNativeSeparators(path)),
                10000);
        else
            bench_.showError(QStringLiteral("Error during file export: %1").arg(writeError),
                             {path});
    }
    finish(QString());
}

// The state is put back before the box is shown, because the box runs its own event loop: while it
// is open the measurement already counts as ended. An empty `failure` means a normal end or a
// cancel and shows nothing.
void CalibrationReversal::finish(const QString &failure) {
    step_ = -1;
    disconnect(&bench_.state().worker->signals, &WorkerSignals::finished, this,
               &CalibrationReversal::sweepFinished);
    window_.btn_reversed->setEnabled(true);
    if (!failure.isEmpty()) {
        logger.warning(failure);
        ask(QMessageBox::Warning, failure, QMessageBox::Ok);
    }
}
