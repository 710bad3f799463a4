// SPDX-License-Identifier: GPL-3.0-or-later
// Transmission correction against a synthetic analyser with every term of the one-path
// two-port model (port 2's load match distinct from port 1's source match): standards and
// devices are pushed through the error network, calibrated, and the truth must come back.
#include "SyntheticAnalyser.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/ErrorTerms.h"
#include "core/calibration/Reversal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using Complex = std::complex<double>;

const std::vector<int64_t> kFreqs = frequency_grid(1000000, 29900000, 31); // 1 .. 898 MHz

// Modelled standards (polynomial L and C, lossy load, offset delays, a delayed through) and
// the same models in the calibration.
SyntheticAnalyser::Standards modelled(Calibration &cal) {
    cal.useIdealShort = cal.useIdealOpen = cal.useIdealLoad = cal.useIdealThrough = false;
    cal.shortL0 = 20e-12, cal.shortL1 = 0, cal.shortL2 = 0, cal.shortL3 = 0;
    cal.shortLength = 15e-12;
    cal.openC0 = 50e-15, cal.openC1 = 0, cal.openC2 = 0, cal.openC3 = 0;
    cal.openLength = 20e-12;
    cal.loadR = 51.5, cal.loadL = 30e-12, cal.loadLength = 5e-12;
    cal.throughLength = 40e-12;
    SyntheticAnalyser::Standards s;
    const auto line = [](Complex z, double f, double tau) {
        return (z - 50.0) / (z + 50.0) * std::polar(1.0, -4.0 * M_PI * f * tau);
    };
    s.shortGamma = [=](double f) { return line(Complex(0, 2 * M_PI * f * 20e-12), f, 15e-12); };
    s.openGamma = [=](double f) {
        return line(1.0 / Complex(0, 2 * M_PI * f * 50e-15), f, 20e-12);
    };
    s.loadGamma = [=](double f) { return line(Complex(51.5, 2 * M_PI * f * 30e-12), f, 5e-12); };
    s.throughDelaySeconds = 40e-12;
    return s;
}

struct Device {
    const char *name;
    Complex s11, s21, s12, s22;
};

Complex corrected21(const Calibration &cal, std::pair<Complex, Complex> raw, int64_t f) {
    const auto c = cal.correct21(raw.second.real(), raw.second.imag(), f, &raw.first);
    return {c.first, c.second};
}

} // namespace

// A through and a matched attenuator: the enhanced response is exact, the response model is
// off by port 1's source match against port 2's load match.
TEST(TwoPortCorrection, EnhancedResponseRecoversThroughAndAttenuator) {
    const double a20 = 0.1;
    const Device devices[] = {
        {"flush through", 0.0, 1.0, 1.0, 0.0},
        {"20 dB attenuator", 0.0, a20, a20, 0.0},
        {"mismatched input", Complex(0.3, -0.2), Complex(0.5, 0.1), 0.0, 0.0}};
    struct Case {
        const char *name;
        S21Correction kind;
        bool modelledStandards;
        double limit; // worst |error| allowed, or the least expected when negative
    };
    const Case cases[] = {{"enhanced, ideal standards", S21Correction::Enhanced, false, 1e-9},
                          {"enhanced, modelled standards", S21Correction::Enhanced, true, 1e-9},
                          {"response, ideal standards", S21Correction::Response, false, -1e-3}};
    const SyntheticAnalyser analyser;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calibration cal;
        cal.s21Correction = c.kind;
        const auto standards = c.modelledStandards ? modelled(cal) : SyntheticAnalyser::Standards{};
        analyser.capture(cal, kFreqs, standards, true);
        ASSERT_TRUE(cal.calculateCorrections().first);
        for (const Device &d : devices) {
            double worst = 0.0;
            for (int64_t f : kFreqs) {
                const auto raw = analyser.measureTwoPort(double(f), d.s11, d.s21, d.s12, d.s22);
                worst = std::max(worst, std::abs(corrected21(cal, raw, f) - d.s21));
            }
            std::printf("%s, %s: worst |S21 error| %.3g\n", c.name, d.name, worst);
            if (c.limit > 0)
                EXPECT_LT(worst, c.limit) << d.name;
            else
                EXPECT_GT(worst, -c.limit) << d.name;
        }
    }
}

// The closed form of the tracking: a flush through read as t with port 1 reading r through
// it gives e10e32 = (t - e30) (1 - e11 G), G the corrected r, and e22 = G.
TEST(TwoPortCorrection, TrackingTakesThePort2MatchOut) {
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, kFreqs, {}, true);
    ASSERT_TRUE(cal.calculateCorrections().first);
    for (size_t i = 0; i < kFreqs.size(); ++i) {
        const SyntheticAnalyser::Terms t = analyser.termsAt(double(kFreqs[i]));
        EXPECT_LT(std::abs(cal.e10e32[i] - t.e10e32), 1e-12);
        EXPECT_LT(std::abs(cal.e22[i] - t.e22), 1e-12);
        EXPECT_LT(std::abs(cal.e11[i] - t.e11), 1e-12);
    }
    // Without the through's reflection port 2 counts as matched.
    cal.s11through.clear();
    ASSERT_TRUE(cal.calculateCorrections().first);
    const SyntheticAnalyser::Terms t = analyser.termsAt(double(kFreqs[3]));
    EXPECT_EQ(cal.e22[3], Complex(0.0, 0.0));
    EXPECT_LT(std::abs(cal.e10e32[3] - t.e10e32 / (1.0 - t.e11 * t.e22)), 1e-12);
}

// An asymmetric two-port (S12 != S21, S11 != S22) swept forward and turned round: all four
// parameters come back, with ideal or modelled standards, nearest point or interpolated.
TEST(TwoPortCorrection, ReversedSweepGivesAllFourParameters) {
    const Device dut = {"asymmetric", Complex(0.2, 0.1), Complex(0.6, -0.3), Complex(0.05, -0.02),
                        Complex(-0.3, 0.15)};
    const SyntheticAnalyser analyser;
    for (bool model : {false, true})
        for (S21Correction kind : {S21Correction::Enhanced, S21Correction::Response}) {
            SCOPED_TRACE(std::string(model ? "modelled" : "ideal") +
                         (kind == S21Correction::Enhanced ? ", enhanced" : ", response"));
            Calibration cal;
            cal.s21Correction = kind;
            const auto standards = model ? modelled(cal) : SyntheticAnalyser::Standards{};
            analyser.capture(cal, kFreqs, standards, true);
            ASSERT_TRUE(cal.calculateCorrections().first);
            DatapointList f11, f21, r11, r21;
            for (int64_t f : kFreqs) {
                const auto fw =
                    analyser.measureTwoPort(double(f), dut.s11, dut.s21, dut.s12, dut.s22);
                const auto rv =
                    analyser.measureTwoPort(double(f), dut.s22, dut.s12, dut.s21, dut.s11);
                f11.emplace_back(f, fw.first.real(), fw.first.imag());
                f21.emplace_back(f, fw.second.real(), fw.second.imag());
                r11.emplace_back(f, rv.first.real(), rv.first.imag());
                r21.emplace_back(f, rv.second.real(), rv.second.imag());
            }
            for (bool interpolate : {false, true}) {
                QString error;
                const auto full = combine_reversed(cal, f11, f21, r11, r21, interpolate, &error);
                ASSERT_TRUE(full) << error.toStdString();
                double worst = 0.0;
                for (size_t i = 0; i < kFreqs.size(); ++i) {
                    EXPECT_EQ(full->s22[i].freq, kFreqs[i]);
                    worst = std::max({worst, std::abs(full->s11[i].z() - dut.s11),
                                      std::abs(full->s21[i].z() - dut.s21),
                                      std::abs(full->s12[i].z() - dut.s12),
                                      std::abs(full->s22[i].z() - dut.s22)});
                }
                std::printf("reversed, %s: worst error %.3g\n",
                            interpolate ? "interpolated" : "nearest", worst);
                EXPECT_LT(worst, 1e-9);
            }
        }
}

TEST(TwoPortCorrection, CombineRefusesWhatDoesNotPair) {
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, kFreqs, {}, true);
    DatapointList sweep = cal.s11load;
    QString error;
    EXPECT_FALSE(combine_reversed(cal, sweep, sweep, sweep, sweep, false, &error));
    EXPECT_EQ(error.toStdString(),
              "Measuring both directions needs an applied calibration with through and "
              "isolation.");
    ASSERT_TRUE(cal.calculateCorrections().first);
    DatapointList shorter(sweep.begin(), sweep.end() - 1);
    EXPECT_FALSE(combine_reversed(cal, sweep, sweep, shorter, sweep, false, &error));
    EXPECT_EQ(error.toStdString(), "The reversed sweep's S11 has 30 points, the forward S11 31.");
    DatapointList moved = sweep;
    moved[4].freq += 1;
    EXPECT_FALSE(combine_reversed(cal, sweep, sweep, sweep, moved, false, &error));
    EXPECT_EQ(error.toStdString(), "The reversed sweep's S21's point 5 is at 120600001 Hz, the "
                                   "forward S11's at 120600000 Hz.");
    EXPECT_FALSE(combine_reversed(cal, {}, {}, {}, {}, false, &error));
}

// NaN, infinity, exact zero and a value just over 1 through every correction: nothing that is
// not finite comes out, and a point that cannot be corrected keeps its raw value.
TEST(TwoPortCorrection, OddValuesNeverGiveNonFiniteResults) {
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, kFreqs, {}, true);
    ASSERT_TRUE(cal.calculateCorrections().first);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Complex values[] = {{nan, 0.0}, {0.0, inf}, {0.0, 0.0}, {1.0 + 1e-15, 0.0}};
    const ErrorTerms t = cal.termsAt(kFreqs[2]);
    for (Complex v : values)
        for (Complex w : values) {
            Complex out(7.0, 7.0);
            if (correct_transmission(t, S21Correction::Enhanced, v, &w, &out)) {
                EXPECT_TRUE(std::isfinite(out.real()) && std::isfinite(out.imag()));
            }
            TwoPortValues full{};
            if (correct_two_port(t, v, w, w, v, &full)) {
                EXPECT_TRUE(std::isfinite(std::abs(full.s11)) && std::isfinite(std::abs(full.s22)));
            }
            const auto c = cal.correct21(v.real(), v.imag(), kFreqs[2], &w);
            if (!std::isfinite(v.real()) || !std::isfinite(v.imag()) || !std::isfinite(w.real()) ||
                !std::isfinite(w.imag())) {
                // Unchanged (NaN compares unequal, so compare bit patterns through isnan).
                EXPECT_TRUE((std::isnan(c.first) && std::isnan(v.real())) || c.first == v.real());
            }
        }
    // Just over 1 and exact zero are ordinary readings: corrected.
    const auto c = cal.correct21(1.0 + 1e-15, 0.0, kFreqs[2], nullptr);
    EXPECT_NE(c, std::make_pair(1.0 + 1e-15, 0.0));
}
