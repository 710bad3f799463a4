// SPDX-License-Identifier: GPL-3.0-or-later
// Warnings for a calibration that would be silently wrong for the sweep it corrects.
#include "QtPrinters.h"
#include "SyntheticAnalyser.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"

#include <gtest/gtest.h>

namespace {

// Checks which warnings calibration_fit_problems returns for a calibration and a sweep, where an
// empty list means that the two fit. One helper captures standards on a shared grid from 1 to 10
// MHz, the other turns bare frequencies into points of one constant value, so only the frequencies
// can make a difference. The tests then shift, shorten or clear single sets, or move the sweep
// beyond the grid, and compare the wording.
DatapointList sweep_of(const std::vector<int64_t> &freqs) {
    DatapointList out;
    for (int64_t f : freqs)
        out.emplace_back(f, 0.1, 0.0);
    return out;
}

Calibration captured(bool twoPort) {
    Calibration cal;
    SyntheticAnalyser().capture(cal, frequency_grid(1000000, 1000000, 10), {}, twoPort);
    return cal;
}

} // namespace

TEST(CalibrationFit, MatchingStandardsAndSweepFit) {
    const Calibration cal = captured(true);
    EXPECT_TRUE(calibration_fit_problems(cal, {}).isEmpty());
    // Nineteen points 500 kHz apart run from 1 MHz to 10 MHz. Half of them fall between calibrated
    // points and the outer two sit exactly on the limits, and none of that counts as a problem.
    EXPECT_TRUE(
        calibration_fit_problems(cal, sweep_of(frequency_grid(1000000, 500000, 19))).isEmpty());
    // Incomplete data is for the calculation to refuse, not a fit problem.
    Calibration incomplete = cal;
    incomplete.s11load.clear();
    // A point at 1 Hz would lie outside the range of a complete calibration, so the empty list
    // shows that missing data ends the check first.
    EXPECT_TRUE(calibration_fit_problems(incomplete, sweep_of({1})).isEmpty());
}

TEST(CalibrationFit, StandardsOnOtherFrequencies) {
    const struct Case {
        DatapointList Calibration::*set;
        bool twoPort;
        const char *expected;
    } cases[] = {
        {&Calibration::s11open, false,
         "The open standard was swept over other frequencies than the short (point 4: "},
        {&Calibration::s11load, true,
         "The load standard was swept over other frequencies than the short (point 4: "},
        {&Calibration::s21through, true,
         "The through standard was swept over other frequencies than the short (point 4: "},
        {&Calibration::s21isolation, true,
         "The isolation standard was swept over other frequencies than the short (point 4: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        Calibration cal = captured(c.twoPort);
        for (size_t i = 3; i < (cal.*c.set).size(); ++i)
            (cal.*c.set)[i].freq += 250000; // same count, shifted from the fourth point on
        const QStringList problems = calibration_fit_problems(cal, {});
        // Seven points differ in the shifted set, from index 3 to 9, but a set is reported once,
        // by its first mismatch counted from one.
        ASSERT_EQ(problems.size(), 1);
        EXPECT_TRUE(problems[0].startsWith(c.expected)) << problems[0].toStdString();
        EXPECT_TRUE(problems[0].contains("4.25000 MHz instead of 4.00000 MHz"))
            << problems[0].toStdString();
    }
    // Two-port sets of another length make a one-port calibration: not compared.
    Calibration cal = captured(true);
    cal.s21through.pop_back();
    // This set still has ten points and a wrong first frequency. It stays unreported because the
    // shortened through set rules out the two-port comparison as a whole.
    cal.s21isolation.front().freq = 7;
    EXPECT_TRUE(calibration_fit_problems(cal, {}).isEmpty());
}

TEST(CalibrationFit, SweepOutsideTheCalibratedRange) {
    const Calibration cal = captured(false); // 1 MHz to 10 MHz
    // The limits belong to the range: 1 MHz and 10 MHz are inside, while 500 kHz and the point one
    // hertz above 10 MHz make the two that are counted.
    const QStringList problems =
        calibration_fit_problems(cal, sweep_of({500000, 1000000, 5000000, 10000000, 10000001}));
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0], "2 of the 5 points of the current sweep lie outside the calibrated "
                           "range (1.00000 MHz to 10.0000 MHz). They are corrected with the terms "
                           "of the nearest calibrated point and will be wrong.");
}
