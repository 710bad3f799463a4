// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration assistant against vantrel-sim with its imperfect analyser (--raw): the test
// answers the prompts and swaps the device under test through the simulator's control FIFO,
// as a person swaps standards at the cable's end.
#include "CalibrationHarness.h"
#include "QtPrinters.h"
#include "SimProcess.h"

#include "core/calibration/Calibration.h"
#include "core/hardware/SerialPort.h"
#include "gui/markers/Inputs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Handed to the simulator as --noise in the two tests that compare corrected values; kTolerance
// below is twelve times this figure.
constexpr double kNoise = 0.001;
// Three standards and the device each carry the noise, enlarged by the analyser's tracking.
constexpr double kTolerance = 0.012;

// Each test owns a simulator and a harness and passes both to these static helpers. The usual
// order is connectTo, swapStandards, a click on btn_automatic, a wait for assistantDone, then
// sweepDevice and expectAll. swapStandards only registers answers, and the assistant's own prompts
// run them later. A test that wants another button must therefore replace the entry after
// swapStandards, which would otherwise overwrite it.
class Assistant : public testing::Test {
protected:
    // Runs once per test, so a test that builds several harnesses in a loop clears the settings
    // again itself.
    void SetUp() override { clearVantrelSettings(); }

    static bool idle(CalibrationHarness &h) { return sweepIdle(*h.window); }

    // Connects, waits for the first sweep, and sets a one-segment range of 1 to 100 MHz.
    static void connectTo(CalibrationHarness &h, const SimProcess &sim) {
        // ASSERT_ returns from the enclosing function, so helpers that use it must return void,
        // and a failure here ends connectTo but not the test that called it.
        ASSERT_TRUE(sim.started());
        startConnecting(*h.window, sim.portPath());
        ASSERT_TRUE(h.window->state.serial.isOpen());
        // Idle alone is not enough: it could also hold before the first sweep has begun, so data
        // must have arrived as well.
        ASSERT_TRUE(waitFor([&] { return idle(h) && !h.data().empty(); }));
        // With a single segment the range gives 101 points, which is 990 kHz between neighbours
        // (99 MHz / 100). expectAll and the "101 points" labels depend on that count.
        setSweepRange(*h.window, "1MHz", "100MHz");
        setSegments(*h.window, "1");
    }

    // Answers each standard's prompt with Ok after putting that standard on the simulator.
    static void swapStandards(CalibrationHarness &h, SimProcess &sim) {
        // Builds the answer for one prompt. The device is switched before Ok is returned, so the
        // standard is in place by the time the assistant sweeps. The inner lambda keeps a
        // reference to sim and a bare pointer to the name, so sim must outlive the answers and the
        // names must be string literals.
        const auto swapTo = [&](const char *dut) {
            return [&sim, dut] {
                EXPECT_TRUE(sim.control(QStringLiteral("dut %1").arg(dut)));
                return int(QMessageBox::Ok);
            };
        };
        h.answers["Calibration assistant"] = [] { return int(QMessageBox::Ok); };
        h.answers["Calibrate short"] = swapTo("short");
        h.answers["Calibrate open"] = swapTo("open");
        h.answers["Calibrate load"] = swapTo("load");
        // Isolation is measured with the load, so the simulator gets the same device as for the
        // step before it.
        h.answers["Calibrate isolation"] = swapTo("load");
        h.answers["Calibrate through"] = swapTo("thru");
        // The default ending; the two-port test replaces it with Yes to go on to the reversed
        // measurement.
        h.answers["Calibrate complete"] = [] { return int(QMessageBox::Apply); };
    }

    // All three conditions are needed: nextStep is -1 when no standard is awaited, the button is
    // enabled again once the assistant lets go, and the last sweep must have ended before the
    // shown data is compared.
    static bool assistantDone(CalibrationHarness &h) {
        return h.cal->nextStep == -1 && h.cal->btn_automatic->isEnabled() && idle(h);
    }

    // Sweeps `dut` with the calibration applied.
    static void sweepDevice(CalibrationHarness &h, SimProcess &sim, const char *dut) {
        ASSERT_TRUE(sim.control(QStringLiteral("dut %1").arg(dut)));
        press(*h.window, WindowButton::Sweep);
        // First waits for the sweep to be seen running, so that the idle state from before the
        // press is not taken for its end. A sweep too short to be caught running is accepted
        // through the second idle(h).
        ASSERT_TRUE(waitFor([&] { return !idle(h); }, 5000) || idle(h));
        ASSERT_TRUE(waitFor([&] { return idle(h); }));
    }

    // Compares by distance in the complex plane, so errors in the real and imaginary parts count
    // together. Only the largest distance is tested, which gives one failure message per sweep
    // instead of up to 101.
    static void expectAll(const DatapointList &points, std::complex<double> want,
                          const char *what) {
        // Also guards the loop: an empty list would leave worst at 0 and pass.
        ASSERT_EQ(points.size(), 101u) << what;
        double worst = 0;
        for (const Datapoint &p : points)
            worst = std::max(worst, std::abs(std::complex<double>(p.re, p.im) - want));
        EXPECT_LT(worst, kTolerance) << what;
    }

    // The returned pointer doubles as an identity. Tests hold on to it and compare it with a later
    // one, and equality means that no other calibration object has been published in its place.
    static std::shared_ptr<const Calibration> current(CalibrationHarness &h) {
        return h.window->state.calibration.snapshot();
    }

    // The assistant's one-port calibration against a simulator started with `simArgs`.
    void onePortCalibration(const QStringList &simArgs);

    // The order is short, open, load, isolation, through; the expected lists in the tests are
    // written in that order.
    static QStringList labels(CalibrationHarness &h) {
        QStringList out;
        for (QLabel *l : {h.cal->cal_short_label, h.cal->cal_open_label, h.cal->cal_load_label,
                          h.cal->cal_isolation_label, h.cal->cal_through_label})
            out << l->text();
        return out;
    }
};

TEST_F(Assistant, OnePortCalibrationCorrectsAKnownLoad) {
    for (const char *model : {"nanovna", "v2"}) {
        // Both models run through the same body, so the trace is what tells which one a failure
        // belongs to.
        SCOPED_TRACE(model);
        onePortCalibration({"--model", QString::fromLatin1(model), "--scan-ms", "0", "--raw",
                            "--noise", QString::number(kNoise), "--seed", "3"});
    }
}

void Assistant::onePortCalibration(const QStringList &simArgs) {
    // Declared before the harness and therefore destroyed after it, because the harness's answers
    // hold references to sim.
    SimProcess sim(simArgs);
    CalibrationHarness h;
    connectTo(h, sim);
    // Uncorrected, the analyser's directivity and tracking are plain to see.
    swapStandards(h, sim);
    // Apply ends the run after three standards, so the isolation and through answers registered
    // above are not used here.
    h.answers["1-port calibration complete"] = [] { return int(QMessageBox::Apply); };
    // The introduction and the short prompt are answered inside click(). On return the short's
    // sweep is pending, which is why nextStep is already 0 and the button disabled.
    h.cal->btn_automatic->click();
    EXPECT_FALSE(h.cal->btn_automatic->isEnabled());
    EXPECT_EQ(h.cal->nextStep, 0);
    ASSERT_TRUE(waitFor([&] { return assistantDone(h); }));

    // The full list is compared, so an extra, missing or reordered prompt fails.
    EXPECT_EQ(h.titles(), (QStringList{"Calibration assistant", "Calibrate short", "Calibrate open",
                                       "Calibrate load", "1-port calibration complete"}));
    const auto cal = current(h);
    EXPECT_TRUE(cal->isCalculated);
    EXPECT_TRUE(cal->isValid1Port());
    EXPECT_TRUE(cal->s21through.empty());
    EXPECT_TRUE(cal->s21isolation.empty());
    EXPECT_EQ(cal->source, "Calibration assistant");
    // The ends of the captured set must match the range given in connectTo, 1 MHz and 100 MHz in
    // hertz.
    EXPECT_EQ(cal->s11short.front().freq, 1000000);
    EXPECT_EQ(cal->s11short.back().freq, 100000000);
    EXPECT_EQ(labels(h), (QStringList{"Data set (101 points)", "Data set (101 points)",
                                      "Data set (101 points)", "Uncalibrated", "Uncalibrated"}));
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Application calibration (101 points)");
    EXPECT_EQ(h.cal->calibration_source_label->text(), "Calibration assistant");
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join("; ").toStdString();
    // The load's sweep is shown corrected at once.
    expectAll(h.data(), 0.0, "load after Apply");

    sweepDevice(h, sim, "series-rlc:25,0,0");
    // Reflection against 50 ohm is (Z - 50) / (Z + 50): for 25 ohm that is -25 / 75 = -1/3, and
    // for the 100 ohm below 50 / 150 = 1/3.
    expectAll(h.data(), -1.0 / 3.0, "25 ohm");
    sweepDevice(h, sim, "series-rlc:100,0,0");
    expectAll(h.data(), 1.0 / 3.0, "100 ohm");
    screenshot(h.cal, "window-after-assistant");
}

TEST_F(Assistant, TwoPortCalibrationCorrectsAnAttenuator) {
    SimProcess sim({"--raw", "--noise", QString::number(kNoise), "--seed", "5"});
    CalibrationHarness h;
    connectTo(h, sim);
    screenshot(h.cal, "window-before-calibration");
    swapStandards(h, sim);
    // Yes carries on to isolation and through, where the one-port test stops with Apply.
    h.answers["1-port calibration complete"] = [] { return int(QMessageBox::Yes); };
    // "Measure reversed" at the end applies the calibration and begins the two sweeps.
    h.answers["Calibrate complete"] = [] { return int(QMessageBox::Yes); };
    // Cancel at this box ends the reversed measurement before its sweeps, but the calibration has
    // been applied by then, as the checks further down show.
    h.answers["Measure reversed"] = [] { return int(QMessageBox::Cancel); };
    h.cal->btn_automatic->click();
    ASSERT_TRUE(waitFor([&] { return assistantDone(h); }));
    // takeLast() needs a non-empty list. Taking the reversal box off leaves the eight boxes
    // described in expected[].
    ASSERT_FALSE(h.boxes.isEmpty());
    const ShownBox reversal = h.boxes.takeLast();
    EXPECT_EQ(reversal.title, "Measure reversed");
    EXPECT_TRUE(reversal.text.startsWith("Connect the device between port 0 and port 1"))
        << reversal.text.toStdString();
    EXPECT_TRUE(h.cal->btn_reversed->isEnabled()); // cancelled: nothing under way

    const QString ready = "Press Ok when you are ready to continue.";
    const int okCancel = int(QMessageBox::Ok | QMessageBox::Cancel);
    // One row per box in order of appearance. The buttons are the combined QMessageBox flags, so a
    // missing or additional button changes the number.
    const struct {
        const char *title;
        QString text;
        int buttons;
    } expected[] = {
        {"Calibration assistant",
         "This calibration assistant will help you create a calibration in the Vantrel "
         "application.  It will sweep the standards for you, and guide you through the "
         "process.<br><br>Before starting, ensure you have Open, Short and Load standards "
         "available, and the cables you wish to have calibrated with the device connected."
         "<br><br>If you want a 2-port calibration, also have a \"through\" connector to hand."
         "<br><br><b>The best results are achieved by having the NanoVNA calibrated on-device "
         "for the full span of interest and saved to save slot 0 before starting.</b><br><br>"
         "Once you are ready to proceed, press Ok",
         okCancel},
        {"Calibrate short",
         "Please connect the \"short\" standard to port 0 of the NanoVNA.\n\n" + ready, okCancel},
        {"Calibrate open",
         "Please connect the \"open\" standard to port 0 of the NanoVNA.\n\nEither use a "
         "supplied open, or leave the end of the cable unconnected if desired.\n\n" +
             ready,
         okCancel},
        {"Calibrate load",
         "Please connect the \"load\" standard to port 0 of the NanoVNA.\n\n" + ready, okCancel},
        {"1-port calibration complete",
         "The required steps for a 1-port calibration are now complete.\n\nIf you wish to "
         "continue and perform a 2-port calibration, press \"Yes\".  To apply the 1-port "
         "calibration and stop, press \"Apply\"",
         int(QMessageBox::Yes | QMessageBox::Apply | QMessageBox::Cancel)},
        {"Calibrate isolation",
         "Please connect the \"load\" standard to port 1 of the NanoVNA.\n\nIf available, also "
         "connect a load standard to port 0.\n\n" +
             ready,
         okCancel},
        {"Calibrate through",
         "Please connect the \"through\" standard between port 0 and port 1 of the NanoVNA."
         "\n\n" +
             ready,
         okCancel},
        {"Calibrate complete",
         "The calibration process is now complete.  Press \"Apply\" to apply the calibration "
         "parameters, or \"Measure reversed\" to apply them and measure a device in both "
         "directions.",
         int(QMessageBox::Apply | QMessageBox::Yes | QMessageBox::Cancel)},
    };
    // Must be an ASSERT: the loop uses the same index for both lists and would run past expected[]
    // if there were more boxes.
    ASSERT_EQ(h.boxes.size(), int(std::size(expected))) << h.titles().join(", ").toStdString();
    for (int i = 0; i < h.boxes.size(); ++i) {
        const ShownBox &box = h.boxes[i];
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(box.title, expected[i].title);
        EXPECT_EQ(box.text, expected[i].text);
        EXPECT_EQ(box.buttons, expected[i].buttons);
        EXPECT_EQ(box.icon, QMessageBox::Information);
        // Only the introduction, at index 0, contains markup such as <br> and <b>.
        EXPECT_EQ(box.format, i == 0 ? Qt::RichText : Qt::PlainText);
        EXPECT_FALSE(box.hasParent);
    }
    // The last box is now "Calibrate complete", whose Yes button carries this caption; that is why
    // the answer registered for it is Yes.
    EXPECT_TRUE(h.boxes.last().buttonTexts.contains("Measure reversed"))
        << h.boxes.last().buttonTexts.join(", ").toStdString();

    const auto cal = current(h);
    EXPECT_TRUE(cal->isCalculated);
    EXPECT_TRUE(cal->isValid2Port());
    EXPECT_EQ(labels(h), QStringList(QVector<QString>(5, "Data set (101 points)").toList()));
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join("; ").toStdString();
    // The through was the last standard swept, so after correction its S21 must be 1: full
    // transmission with no phase shift.
    expectAll(h.data21(), 1.0, "through after Apply");

    sweepDevice(h, sim, "atten:10");
    expectAll(h.data(), 0.0, "attenuator S11");
    // 10 dB as a voltage ratio is 10^(-10/20), about 0.316. The attenuator is matched, hence the
    // expected S11 of 0.
    expectAll(h.data21(), std::pow(10.0, -10.0 / 20.0), "attenuator S21");
    screenshot(h.cal, "window-after-two-port");
}

// Cancel before the short is swept leaves whatever calibration there was.
TEST_F(Assistant, CancelAtTheIntroductionOrTheShortPromptChangesNothing) {
    // One simulator serves both rounds, while settings and harness are made afresh in each.
    SimProcess sim({"--raw"});
    for (const char *cancelled : {"Calibration assistant", "Calibrate short"}) {
        SCOPED_TRACE(cancelled);
        clearVantrelSettings();
        CalibrationHarness h;
        connectTo(h, sim);
        // A calibration with a recognisable source and one data set is published first, so that
        // there is something to lose if the cancelled run cleared or replaced it.
        Calibration kept;
        kept.source = "kept";
        kept.s11short = h.data();
        h.window->state.calibration.publish(kept);
        const auto before = current(h);
        h.cal->notes_textedit->setPlainText("my notes");
        h.cal->cal_short_label->setText("Data set (101 points)");
        h.answers["Calibration assistant"] = [] { return int(QMessageBox::Ok); };
        // Must follow the line above: in the first round it replaces the introduction's Ok with
        // Cancel, and in the second it adds the answer for the short prompt.
        h.answers[cancelled] = [] { return int(QMessageBox::Cancel); };
        h.cal->btn_automatic->click();
        EXPECT_EQ(h.titles().last(), cancelled);
        // Compares pointers, so even an equal copy published in its place would fail.
        EXPECT_EQ(current(h), before);
        EXPECT_EQ(h.cal->notes_textedit->toPlainText(), "my notes");
        EXPECT_EQ(h.cal->cal_short_label->text(), "Data set (101 points)");
        EXPECT_TRUE(h.cal->btn_automatic->isEnabled());
        EXPECT_EQ(h.cal->nextStep, -1);
        EXPECT_TRUE(idle(h)); // no sweep started
    }
}

// The refusal comes after the introduction has been accepted, so two boxes are expected and the
// second one carries the reason.
TEST_F(Assistant, RefusedWithoutADeviceOrWithContinuousSweeping) {
    const struct Case {
        const char *title;
        const char *text;
        bool connect;
        bool continuous;
    } cases[] = {
        {"NanoVNA not connected",
         "Please ensure the NanoVNA is connected before attempting calibration.", false, false},
        {"Continuous sweep enabled",
         "Please disable continuous sweeping before attempting calibration.", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        clearVantrelSettings();
        SimProcess sim({"--raw"});
        CalibrationHarness h;
        // In the first case the simulator runs but is never connected to.
        if (c.connect)
            connectTo(h, sim);
        h.window->state.worker->setContinuousSweep(c.continuous);
        const auto before = current(h);
        h.answers["Calibration assistant"] = [] { return int(QMessageBox::Ok); };
        h.cal->btn_automatic->click();
        // Checked with ASSERT because boxes[1] is read next.
        ASSERT_EQ(h.boxes.size(), 2);
        EXPECT_EQ(h.boxes[1].title, c.title);
        EXPECT_EQ(h.boxes[1].text, c.text);
        EXPECT_EQ(h.boxes[1].buttons, int(QMessageBox::Ok));
        EXPECT_EQ(current(h), before);
        EXPECT_TRUE(h.cal->btn_automatic->isEnabled());
        EXPECT_EQ(h.cal->nextStep, -1);
        EXPECT_TRUE(idle(h));
    }
}

TEST_F(Assistant, CancelAtTheThroughPromptKeepsFourSetsAndLaterSweepsAdvanceNothing) {
    SimProcess sim({"--raw"});
    CalibrationHarness h;
    connectTo(h, sim);
    swapStandards(h, sim);
    h.answers["1-port calibration complete"] = [] { return int(QMessageBox::Yes); };
    // Replaces the answer from swapStandards, so the through is neither connected nor swept.
    h.answers["Calibrate through"] = [] { return int(QMessageBox::Cancel); };
    h.cal->btn_automatic->click();
    ASSERT_TRUE(waitFor([&] { return assistantDone(h); }));
    EXPECT_EQ(h.titles().last(), "Calibrate through");
    const QStringList captured = {"Data set (101 points)", "Data set (101 points)",
                                  "Data set (101 points)", "Data set (101 points)", "Uncalibrated"};
    EXPECT_EQ(labels(h), captured);
    const auto cal = current(h);
    // The four sets are stored, but cancelling does not calculate corrections from them.
    EXPECT_FALSE(cal->isCalculated);
    EXPECT_EQ(cal->s21isolation.size(), 101u);
    EXPECT_TRUE(cal->s21through.empty());
    EXPECT_EQ(h.cal->calibration_status_label->text(), "Device calibration");

    const int shown = h.boxes.size();
    // An ordinary sweep after the cancelled run: it must not be taken for the missing through, so
    // no box appears, the labels stay and the same calibration object remains current.
    sweepDevice(h, sim, "short");
    EXPECT_EQ(h.boxes.size(), shown);
    EXPECT_EQ(labels(h), captured);
    EXPECT_EQ(current(h), cal);
    EXPECT_EQ(h.cal->nextStep, -1);

    // The sets captured so far can still be applied by hand (one-port).
    EXPECT_TRUE(h.cal->calculate());
    // Read anew through current(h), since cal still points to the snapshot from before
    // calculate().
    EXPECT_TRUE(current(h)->isCalculated);
}

TEST_F(Assistant, ApplyIsRefusedDuringASweepAndTheAssistantWaitsForItsEnd) {
    SimProcess sim({"--raw", "--scan-ms", "100"});
    CalibrationHarness h;
    connectTo(h, sim);
    // Continuous sweeping keeps a sweep under way until Stop is pressed, so the refusal does not
    // depend on timing.
    h.window->state.worker->setContinuousSweep(true);
    press(*h.window, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return h.window->state.worker->running.load(); }));
    // Capturing is allowed during a sweep. With all three one-port sets present, the running sweep
    // is the only reason left for calculate() to refuse.
    h.cal->saveShort();
    h.cal->saveOpen();
    h.cal->saveLoad();
    EXPECT_FALSE(h.cal->calculate());
    EXPECT_EQ(h.errors, QStringList{"Unable to apply calibration while a sweep is running. "
                                    "Please stop the sweep and try again."});
    EXPECT_FALSE(current(h)->isCalculated);

    // A sweep of the user's own would end as the short's data set: not started.
    h.window->state.worker->setContinuousSweep(false);
    h.answers["Calibration assistant"] = [] { return int(QMessageBox::Ok); };
    h.cal->btn_automatic->click();
    // Continuous mode is off by now but the sweep has not been stopped, so the reason given is
    // "Sweep running" and not "Continuous sweep enabled".
    EXPECT_EQ(h.titles(), (QStringList{"Calibration assistant", "Sweep running"}));
    EXPECT_TRUE(h.cal->btn_automatic->isEnabled());
    EXPECT_EQ(h.cal->nextStep, -1);

    press(*h.window, WindowButton::Stop);
    ASSERT_TRUE(waitFor([&] { return idle(h); }));
    // The end of the sweep brings no third box: a refused assistant does not resume by itself.
    EXPECT_EQ(h.boxes.size(), 2);
}

} // namespace
