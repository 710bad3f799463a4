// SPDX-License-Identifier: GPL-3.0-or-later
// Correction with error terms interpolated between calibration points: a calibration at 101
// points and a device swept at 1001 points between them, against the nearest-point rule.
#include "LogCapture.h"
#include "SyntheticAnalyser.h"

#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/Interpolation.h"
#include "core/sweep/SweepWorker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

namespace {

using Complex = std::complex<double>;

// A device whose reflection and transmission turn with frequency.
Complex dutGamma(double f) { return 0.5 * std::polar(1.0, -2.0 * M_PI * f / 40e6); }
// Turns once in 25 MHz where the reflection turns once in 40 MHz, so results for S11 and S21
// cannot be mistaken for each other. A plain function, so that worstError can take it by pointer.
Complex dutS21(double f) { return 0.7 * std::polar(1.0, -2.0 * M_PI * f / 25e6); }

// Shared starting point of the tests: a synthetic analyser, a calibration captured through it, and
// raw readings of the device through the same analyser. raw11 and raw21 hold the same frequencies
// at the same index. Both grids run from 1 to 101 MHz, so each tenth sweep point falls on a
// calibration point.
struct Measured {
    SyntheticAnalyser analyser;
    std::shared_ptr<Calibration> cal = std::make_shared<Calibration>();
    DatapointList raw11, raw21;

    Measured() {
        // 101 calibration points, 1 MHz apart; the sweep at 1001 points, 100 kHz apart.
        analyser.capture(*cal, frequency_grid(1000000, 1000000, 101), {}, true);
        // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(cal->calculateCorrections().first);
        for (int64_t f : frequency_grid(1000000, 100000, 1001)) {
            const Complex m11 = analyser.measure11(double(f), dutGamma(double(f)));
            // The reflection is passed too, since the raw transmission depends on the device's
            // match as well as on its S21.
            const Complex m21 = analyser.measure21(double(f), dutS21(double(f)), dutGamma(double(f)));
            raw11.emplace_back(f, m11.real(), m11.imag());
            raw21.emplace_back(f, m21.real(), m21.imag());
        }
    }
};

// Error as the magnitude of the complex difference, so a wrong phase counts as much as a wrong
// size. An empty list gives 0.
double worstError(const DatapointList &list, Complex (*truth)(double)) {
    double worst = 0.0;
    for (const Datapoint &p : list)
        worst = std::max(worst, std::abs(p.z() - truth(double(p.freq))));
    return worst;
}

TEST(Interpolation, CloseToTheTruthWhereNearestPointIsNot) {
    Measured s;
    AppState state;
    // The worker takes its calibration from the state, so it has to be published before values are
    // corrected.
    state.calibration.publish(s.cal);

    // The same worker and raw data serve both runs; the flag is the one thing that changes between
    // them.
    state.worker->interpolateCalibration = true;
    const auto interpolated = state.worker->applyCalibration(s.raw11, s.raw21);
    state.worker->interpolateCalibration = false;
    const auto nearest = state.worker->applyCalibration(s.raw11, s.raw21);

    const double interp11 = worstError(interpolated.first, dutGamma);
    const double interp21 = worstError(interpolated.second, dutS21);
    const double near11 = worstError(nearest.first, dutGamma);
    const double near21 = worstError(nearest.second, dutS21);
    std::printf("worst error: interpolated S11 %.3g S21 %.3g, nearest point S11 %.3g S21 %.3g\n",
                interp11, interp21, near11, near21);
    EXPECT_LT(interp11, 1e-4);
    EXPECT_LT(interp21, 1e-4);
    // The relative bounds show that interpolation gains at least a factor of ten. The absolute
    // ones below make sure that the nearest-point error is large enough for this to mean
    // something.
    EXPECT_GT(near11, 10 * interp11);
    EXPECT_GT(near21, 10 * interp21);
    EXPECT_GT(near11, 1e-3);
    EXPECT_GT(near21, 1e-3);
    // At the calibration frequencies both rules agree with the truth.
    for (size_t i = 0; i < s.raw11.size(); i += 10) {
        EXPECT_NEAR(interpolated.first[i].re, nearest.first[i].re, 1e-12);
        EXPECT_NEAR(interpolated.second[i].im, nearest.second[i].im, 1e-12);
    }
}

TEST(Interpolation, OffIsBitIdenticalToTheNearestPointRule) {
    Measured s;
    AppState state;
    state.calibration.publish(s.cal);
    // Also pins the default: a new worker starts with interpolation off.
    ASSERT_FALSE(state.worker->interpolateCalibration.load());
    const auto out = state.worker->applyCalibration(s.raw11, s.raw21);
    ASSERT_EQ(out.first.size(), s.raw11.size());
    for (size_t i = 0; i < s.raw11.size(); ++i) {
        const auto c11 = s.cal->correct11(s.raw11[i].re, s.raw11[i].im, s.raw11[i].freq);
        // The transmission correction takes the raw S11 of the same point, not the corrected one.
        const std::complex<double> raw11 = s.raw11[i].z();
        const auto c21 =
            s.cal->correct21(s.raw21[i].re, s.raw21[i].im, s.raw21[i].freq, &raw11);
        // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&out.first[i].re, &c11.first, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&out.first[i].im, &c11.second, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&out.second[i].re, &c21.first, sizeof(double)), 0);
        EXPECT_EQ(std::memcmp(&out.second[i].im, &c21.second, sizeof(double)), 0);
    }
}

TEST(Interpolation, BeyondTheRangeUsesTheEndTermsAndWarnsOnce) {
    Measured s;
    AppState state;
    state.calibration.publish(s.cal);
    state.worker->interpolateCalibration = true;
    // One point below the calibrated 1 to 101 MHz, one inside and one above.
    const DatapointList outside = {{500000, 0.3, 0.1}, {50000000, 0.3, 0.1}, {200000000, 0.3, 0.1}};
    LogCapture log;
    const auto out = state.worker->applyCalibration(outside, outside);
    // A second pass over the same sweep must not repeat the warning. Two points out of range, in
    // two lists and two passes, still add up to a single message.
    state.worker->applyCalibration(outside, outside);
    EXPECT_TRUE(state.worker->extendedBeyondCalibration());
    int warnings = 0;
    for (const QString &m : log.messages())
        warnings += m.startsWith(QLatin1String("WARNING - Sweep extends beyond the calibrated"));
    EXPECT_EQ(warnings, 1) << log.messages().join('\n').toStdString();
    // Below and above the range: exactly the end terms, as the nearest point would use.
    for (size_t i : {size_t(0), size_t(2)}) {
        const auto c = s.cal->correct11(0.3, 0.1, outside[i].freq);
        EXPECT_EQ(out.first[i].re, c.first);
        EXPECT_EQ(out.first[i].im, c.second);
    }

    // Inside the range nothing is flagged.
    bool beyond = false;
    // The first and last calibration frequencies, 1 and 101 MHz, count as inside; 50.5 MHz lies
    // midway between two calibration points.
    correct11_interpolated(*s.cal, 0.3, 0.1, 1000000, &beyond);
    correct11_interpolated(*s.cal, 0.3, 0.1, 101000000, &beyond);
    correct21_interpolated(*s.cal, 0.3, 0.1, 50500000, &beyond);
    EXPECT_FALSE(beyond);
}

// A calibration without terms passes readings through exactly, hence EXPECT_EQ without a
// tolerance. The pointer for the out-of-range flag is left out here, so it is optional.
TEST(Interpolation, NoTermsLeaveValuesAlone) {
    const Calibration empty;
    const auto c = correct11_interpolated(empty, 0.25, -0.5, 1000000);
    EXPECT_EQ(c.first, 0.25);
    EXPECT_EQ(c.second, -0.5);
    const auto d = correct21_interpolated(empty, 0.25, -0.5, 1000000);
    EXPECT_EQ(d.first, 0.25);
}

} // namespace
