// SPDX-License-Identifier: GPL-3.0-or-later
// The calibration window's operations while a continuous sweep delivers segments from the
// sweep thread: captures, offset delay changes, reset and loading a file may run at any moment
// (only Apply is refused). Nothing may tear: the lists shown stay whole and consistent. The
// sanitizer script also runs this under ThreadSanitizer.
#include "CalibrationHarness.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "SyntheticAnalyser.h"

#include "core/calibration/Calibration.h"
#include "core/sweep/SweepWorker.h"
#include "gui/markers/Inputs.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool idle(CalibrationHarness &h) { return sweepIdle(*h.window); }

// Same length, the sweep's frequencies in order, finite values.
void expectWhole(const DatapointList &s11, const DatapointList &s21) {
    ASSERT_EQ(s11.size(), s21.size());
    for (size_t i = 0; i < s11.size(); ++i) {
        ASSERT_EQ(s11[i].freq, s21[i].freq);
        if (i > 0) {
            ASSERT_GT(s11[i].freq, s11[i - 1].freq);
        }
        ASSERT_TRUE(std::isfinite(s11[i].re) && std::isfinite(s11[i].im));
        ASSERT_TRUE(std::isfinite(s21[i].re) && std::isfinite(s21[i].im));
    }
}

} // namespace

TEST(CalibrationDuringSweep, WindowOperationsWhileSegmentsArrive) {
    clearVantrelSettings();
    writeVantrelSetting("ExpertCalibrationUser", true);
    SimProcess sim({"--raw", "--dut", "series-rlc:25,0,0", "--noise", "0.001"});
    ASSERT_TRUE(sim.started());
    CalibrationHarness h;
    startConnecting(*h.window, sim.portPath());
    ASSERT_TRUE(waitFor([&] { return idle(h) && !h.data().empty(); }));

    QTemporaryDir dir;
    const QString file = dir.filePath("bench.cal");
    {
        Calibration cal;
        SyntheticAnalyser().capture(cal, frequency_grid(1000000, 1000000, 101), {}, true);
        ASSERT_TRUE(cal.saveCalibration(file));
    }

    setSweepRange(*h.window, "1MHz", "30MHz");
    setSegments(*h.window, "3");
    h.window->state.worker->setContinuousSweep(true);
    press(*h.window, WindowButton::Sweep);
    ASSERT_TRUE(waitFor([&] { return h.data().size() == 303; }));

    // Each round does everything once; the sweep thread delivers a segment about every half
    // second, so the rounds meet it at every stage.
    QElapsedTimer timer;
    timer.start();
    int round = 0;
    while (timer.elapsed() < 4000 || round < 20) {
        switch (round % 6) {
        case 0:
            h.cal->btn_cal_short->click();
            h.cal->btn_cal_open->click();
            h.cal->btn_cal_load->click();
            break;
        case 1:
            h.cal->btn_cal_isolation->click();
            h.cal->btn_cal_through->click();
            break;
        case 2:
            h.cal->input_offset_delay->setValue(double(round % 50) * 10.0);
            break;
        case 3:
            h.cal->loadCalibrationFrom(file); // Apply inside is refused: a sweep runs
            break;
        case 4:
            h.cal->btn_reset->click();
            break;
        default:
            h.cal->input_offset_delay->setValue(0);
            break;
        }
        expectWhole(h.data(), h.data21());
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ++round;
    }
    press(*h.window, WindowButton::Stop);
    ASSERT_TRUE(waitFor([&] { return idle(h); }));

    // Every refusal was the Apply of a loaded file, and the window still works afterwards.
    for (const QString &e : h.errors)
        EXPECT_EQ(e, "Unable to apply calibration while a sweep is running. Please stop the "
                     "sweep and try again.");
    EXPECT_FALSE(h.errors.isEmpty());
    EXPECT_TRUE(h.boxes.isEmpty());
    h.cal->input_offset_delay->setValue(0);
    h.cal->btn_reset->click();
    const DatapointList s11 = h.data();
    EXPECT_EQ(s11.size(), 303u);
    expectWhole(s11, h.data21());
    {
        std::lock_guard<std::mutex> lock(h.window->state.dataLock);
        h.window->state.worker->holdRawLists();
        const DatapointList &raw = h.window->state.worker->rawData11;
        ASSERT_EQ(raw.size(), s11.size());
        for (size_t i = 0; i < raw.size(); ++i)
            EXPECT_EQ(raw[i].re, s11[i].re);
    }
    h.cal->btn_cal_short->click();
    EXPECT_EQ(h.cal->cal_short_label->text(), "Data set (303 points)");
}
