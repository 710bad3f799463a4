// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration assistant: asks for each standard in turn, sweeps it, captures the sweep as
// that standard's data set and at the end computes the calibration. It advances on the
// worker's "finished", which reaches the main window's own end-of-sweep handling first.
#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/log/Logging.h"
#include "core/sweep/SweepWorker.h"
#include "gui/calibration/CalibrationWindow.h"
#include "gui/workbench/SweepControls.h"
#include "gui/workbench/Workbench.h"

#include <QAbstractButton>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Walks the user through the standards as a small state machine driven by the end of each sweep.
// automaticCalibration() checks that sweeping is possible, clears the old calibration and starts
// the sweep of the short; from then on automaticCalibrationStep() stores the sweep that just
// ended, moves nextStep on and prompts for the next standard. nextStep names the standard being
// swept: 0 short, 1 open, 2 load, 3 isolation, 4 through, and -1 when idle. A 1-port run ends
// after three sweeps, a 2-port run after five. Once the steps are running, each way out passes
// through finishAssistant().
const vlog::Logger logger(QStringLiteral("Vantrel.Calibration"));

// Shared last paragraph of the prompts that are followed by a sweep.
const QString kReady = QStringLiteral("Press Ok when you are ready to continue.");

// Puts a blank line between the parts: {"a", "b"} becomes "a\n\nb". It suits the plain-text boxes
// of askAssistant(), where HTML breaks would show as typed.
QString paragraphs(std::initializer_list<QString> parts) {
    return QStringList(parts).join(QStringLiteral("\n\n"));
}

} // namespace

// Shows one prompt through the runBox hook and returns the button pressed as an int. `buttons` is
// an OR of QMessageBox::StandardButton values; `buttonTexts` renames some of them, while the
// returned value stays that of the standard button.
int CalibrationWindow::askAssistant(const QString &title, const QString &text, int buttons,
                                    const std::map<int, QString> &buttonTexts) {
    // A box of its own, not tied to a window, as every prompt of the assistant.
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::StandardButtons(buttons));
    // QMessageBox::button() gives null for a button the box does not have, so a name for an absent
    // button is passed over.
    for (const auto &named : buttonTexts)
        if (QAbstractButton *button = box.button(QMessageBox::StandardButton(named.first))) {
            // Not the standard button's meaning, so not its icon either.
            button->setText(named.second);
            button->setIcon(QIcon());
        }
    box.setWindowIcon(bench_.icon());
    box.setTextFormat(Qt::PlainText);
    return runBox(box);
}

// Runs the checks and the first prompt, then hands over to the "finished" signal. The button is
// disabled first, so a second run cannot be started while a box is open or a sweep is under way;
// each early return has to enable it again, since finishAssistant() is not called on those paths.
void CalibrationWindow::automaticCalibration() {
    btn_automatic->setDisabled(true);
    QMessageBox intro(
        QMessageBox::Information, QStringLiteral("Calibration assistant"),
        QStringLiteral(
            "This calibration assistant will help you create a calibration in the Vantrel "
            "application.  It will sweep the standards for you, and guide you through the "
            "process.<br><br>Before starting, ensure you have Open, Short and Load standards "
            "available, and the cables you wish to have calibrated with the device connected."
            "<br><br>If you want a 2-port calibration, also have a \"through\" connector to "
            "hand.<br><br><b>The best results are achieved by having the NanoVNA calibrated "
            "on-device for the full span of interest and saved to save slot 0 before starting."
            "</b><br><br>Once you are ready to proceed, press Ok"),
        QMessageBox::Ok | QMessageBox::Cancel);
    intro.setWindowIcon(bench_.icon());
    // The intro is the one text here with HTML tags, so it is built directly instead of through
    // askAssistant(), which would print the tags.
    intro.setTextFormat(Qt::RichText);
    if (runBox(intro) != QMessageBox::Ok) {
        btn_automatic->setEnabled(true);
        return;
    }
    logger.info(QStringLiteral("Starting automatic calibration assistant."));
    // The state is checked after the intro and not before it, because the user may connect the
    // device or stop a sweep while the intro is open.
    if (!bench_.state().serial.isOpen()) {
        askAssistant(QStringLiteral("NanoVNA not connected"),
                     QStringLiteral("Please ensure the NanoVNA is connected before attempting "
                                    "calibration."),
                     QMessageBox::Ok);
        btn_automatic->setEnabled(true);
        return;
    }
    if (bench_.state().worker->continuousSweep()) {
        askAssistant(QStringLiteral("Continuous sweep enabled"),
                     QStringLiteral("Please disable continuous sweeping before attempting "
                                    "calibration."),
                     QMessageBox::Ok);
        btn_automatic->setEnabled(true);
        return;
    }
    // A sweep already under way would end as the short's data set, whatever it measured.
    if (bench_.sweepControls().sweepRunning()) {
        askAssistant(QStringLiteral("Sweep running"),
                     QStringLiteral("Please wait for the current sweep to end, or stop it, "
                                    "before attempting calibration."),
                     QMessageBox::Ok);
        btn_automatic->setEnabled(true);
        return;
    }
    const int answer = askAssistant(
        QStringLiteral("Calibrate short"),
        paragraphs(
            {QStringLiteral("Please connect the \"short\" standard to port 0 of the NanoVNA."),
             kReady}),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok) {
        btn_automatic->setEnabled(true);
        return;
    }
    // Comes after the last prompt that can be cancelled without loss: up to here, Cancel leaves
    // the present calibration as it was. From here on the old data sets are gone, so standards of
    // two runs do not mix. The source text set next is what calculate() later shows as the
    // calibration's origin.
    reset();
    bench_.state().calibration.modify(
        [](Calibration &c) { c.source = QStringLiteral("Calibration assistant"); });
    // Set before the sweep starts: the step function reads it to know which standard the finished
    // sweep belongs to.
    nextStep = 0;
    // Connected before the sweep starts, so that even a very short sweep cannot end unnoticed. The
    // unique connection keeps a repeated connect from running the step twice for one sweep, which
    // would store the same data as two standards.
    connect(&bench_.state().worker->signals, &WorkerSignals::finished, this,
            &CalibrationWindow::automaticCalibrationStep, Qt::UniqueConnection);
    startStepSweep();
}

// Called once for each finished sweep while the assistant is connected. A step stores its data
// first, then sets nextStep, and only then prompts: the prompt leads straight to the next sweep,
// whose end must already find the new step number.
void CalibrationWindow::automaticCalibrationStep() {
    switch (nextStep) {
    case 0:
        saveShort();
        nextStep = 1;
        promptAndSweep(
            QStringLiteral("Calibrate open"),
            paragraphs(
                {QStringLiteral("Please connect the \"open\" standard to port 0 of the NanoVNA."),
                 QStringLiteral("Either use a supplied open, or leave the end of the "
                                "cable unconnected if desired."),
                 kReady}));
        return;
    case 1:
        saveOpen();
        nextStep = 2;
        promptAndSweep(
            QStringLiteral("Calibrate load"),
            paragraphs(
                {QStringLiteral("Please connect the \"load\" standard to port 0 of the NanoVNA."),
                 kReady}));
        return;
    // The load completes the 1-port set, so the run may end here. Apply calculates from short,
    // open and load; Yes goes on to isolation with nextStep already 3; anything else, closing the
    // box included, ends the run without calculating, though the captured data sets stay in the
    // calibration.
    case 2: {
        saveLoad();
        nextStep = 3;
        const int answer = askAssistant(
            QStringLiteral("1-port calibration complete"),
            paragraphs(
                {QStringLiteral("The required steps for a 1-port calibration are now complete."),
                 QStringLiteral("If you wish to continue and perform a 2-port "
                                "calibration, press \"Yes\".  To apply the 1-port "
                                "calibration and stop, press \"Apply\"")}),
            QMessageBox::Yes | QMessageBox::Apply | QMessageBox::Cancel);
        if (answer == QMessageBox::Apply) {
            // The result is not needed: calculate() reports its own failures, and the assistant
            // ends either way.
            calculate();
            finishAssistant();
        } else if (answer == QMessageBox::Yes) {
            promptAndSweep(
                QStringLiteral("Calibrate isolation"),
                paragraphs({QStringLiteral(
                                "Please connect the \"load\" standard to port 1 of the NanoVNA."),
                            QStringLiteral("If available, also connect a load standard to "
                                           "port 0."),
                            kReady}));
        } else {
            finishAssistant();
        }
        return;
    }
    case 3:
        saveIsolation();
        nextStep = 4;
        promptAndSweep(QStringLiteral("Calibrate through"),
                       paragraphs({QStringLiteral("Please connect the \"through\" standard "
                                                  "between port 0 and port 1 of the NanoVNA."),
                                   kReady}));
        return;
    case 4: {
        saveThrough();
        // "Yes" is named "Measure reversed": it applies, then measures a device both ways.
        const int answer = askAssistant(
            QStringLiteral("Calibrate complete"),
            QStringLiteral("The calibration process is now complete.  Press \"Apply\" to apply "
                           "the calibration parameters, or \"Measure reversed\" to apply them "
                           "and measure a device in both directions."),
            QMessageBox::Apply | QMessageBox::Yes | QMessageBox::Cancel,
            {{QMessageBox::Yes, QStringLiteral("Measure reversed")}});
        // The answer is tested first, so Cancel never reaches calculate(). `applied` also stays
        // false when the user declines a calibration that does not fit or when the calculation
        // fails.
        const bool applied =
            (answer == QMessageBox::Apply || answer == QMessageBox::Yes) && calculate();
        // Must come before measureReversed(): that measurement sweeps too, and with the assistant
        // still connected at step 4 its first "finished" would overwrite the through with the
        // device's data.
        finishAssistant();
        if (applied && answer == QMessageBox::Yes)
            measureReversed();
        return;
    }
    default:
        // A sweep that was not the assistant's.
        finishAssistant();
        return;
    }
}

// Declining the prompt ends the run. Data sets captured so far are kept but not applied.
void CalibrationWindow::promptAndSweep(const QString &title, const QString &text) {
    if (askAssistant(title, text, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
        startStepSweep();
    else
        finishAssistant();
}

// Used for the first sweep as well as the later ones. It may already have ended the assistant when
// it returns, so callers do nothing after it.
void CalibrationWindow::startStepSweep() {
    bench_.sweepControls().startSweep();
    // No sweep started (the connection was lost meanwhile): there will be no "finished" to
    // wait for.
    if (!bench_.sweepControls().sweepRunning()) {
        logger.warning(QStringLiteral("Calibration assistant: the sweep did not start."));
        finishAssistant();
    }
}

// Returns the assistant to idle: no step pending, no reaction to sweeps started elsewhere, and the
// button usable again. With nextStep at -1, a stray call of the step function lands in its default
// branch and stores nothing.
void CalibrationWindow::finishAssistant() {
    nextStep = -1;
    // Names the one slot, so other connections between the worker and this window are left in
    // place.
    disconnect(&bench_.state().worker->signals, &WorkerSignals::finished, this,
               &CalibrationWindow::automaticCalibrationStep);
    btn_automatic->setEnabled(true);
}
