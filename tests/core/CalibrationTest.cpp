// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/Calibration.h"
#include "LogCapture.h"
#include "SyntheticAnalyser.h"
#include "core/calibration/NearestPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

namespace {

using Complex = std::complex<double>;

// Calibrates from simulated readings of the standards and checks that correcting a simulated
// device reading gives back the true device. The order is fixed: the measured sets are filled,
// calculateCorrections derives the error terms from them and sets isCalculated, and correct11 and
// correct21 then apply the terms of the nearest calibrated frequency. Before a successful
// calculation, or where the arithmetic gives no finite result, a reading passes through unchanged.
// The last tests compare the fast frequency search behind such a lookup with a plain scan.
constexpr double omega_of(double freqHz) { return 2.0 * M_PI * freqHz; }

// Reflection of an impedance against 50 ohm, behind a line of the given delay (there and back).
Complex reflection(Complex z, double freqHz, double delaySeconds) {
    // The wave crosses the line twice, hence the factor of two in the phase. With 1 ns at 250 MHz
    // the turn is half a circle, so a short, which is -1 at its own plane, reads as +1. An
    // impedance of exactly -50 ohm would divide by zero.
    return (z - 50.0) / (z + 50.0) * std::polar(1.0, -2.0 * omega_of(freqHz) * delaySeconds);
}

Complex corrected11(const Calibration &cal, Complex raw, int64_t freqHz) {
    const auto c = cal.correct11(raw.real(), raw.imag(), freqHz);
    return {c.first, c.second};
}

Complex corrected21(const Calibration &cal, Complex raw, int64_t freqHz) {
    const auto c = cal.correct21(raw.real(), raw.imag(), freqHz);
    return {c.first, c.second};
}

// One-port data at `freqs` whose standards read the given constant values.
Calibration flat_standards(const std::vector<int64_t> &freqs, Complex s, Complex o, Complex l) {
    Calibration cal;
    // The three sets get the same frequencies and the same length, which calculateCorrections
    // demands. The through and isolation sets stay empty, so only one-port terms can come out.
    for (int64_t f : freqs) {
        cal.s11short.emplace_back(f, s.real(), s.imag());
        cal.s11open.emplace_back(f, o.real(), o.imag());
        cal.s11load.emplace_back(f, l.real(), l.imag());
    }
    return cal;
}

} // namespace

TEST(Calibration, FreshObject) {
    const Calibration cal;
    EXPECT_FALSE(cal.isCalculated);
    EXPECT_EQ(cal.source, "Manual");
    EXPECT_TRUE(cal.useIdealShort && cal.useIdealOpen && cal.useIdealLoad && cal.useIdealThrough);
    EXPECT_FALSE(cal.isValid1Port());
    // Without terms the reading must come back bit for bit, so the pairs are compared exactly and
    // not within a tolerance.
    EXPECT_EQ(cal.correct11(0.25, -0.5, 1000000), std::make_pair(0.25, -0.5));
    EXPECT_EQ(cal.correct21(0.25, -0.5, 1000000), std::make_pair(0.25, -0.5));
}

TEST(Calibration, IdealStandardsMeasuredIdeallyChangeNothing) {
    Calibration cal =
        flat_standards(frequency_grid(100000, 50000, 11), {-1.0, 0.0}, {1.0, 0.0}, {});
    const auto [ok, message] = cal.calculateCorrections();
    ASSERT_TRUE(ok);
    EXPECT_EQ(message, "Calibration successful.");
    EXPECT_TRUE(cal.isCalculated);
    ASSERT_EQ(cal.e00.size(), 11u);
    for (size_t i = 0; i < cal.e00.size(); ++i) {
        EXPECT_EQ(cal.e00[i], Complex(0.0, 0.0));
        EXPECT_EQ(cal.e11[i], Complex(0.0, 0.0));
        // The correction is (m - e00) / (m * e11 - deltaE). With e00 and e11 at zero, a deltaE of
        // -1 leaves m / 1, so -1 and not 0 is the value that changes nothing.
        EXPECT_EQ(cal.deltaE[i], Complex(-1.0, 0.0));
    }
    for (Complex v : {Complex(0.3, -0.7), Complex(-1.0, 0.0), Complex(1e-9, 5.0)})
        EXPECT_EQ(corrected11(cal, v, 300000), v);
}

// The analyser's error terms vary with frequency; the standards are ideal or modelled
// (polynomial L and C, lossy load, offset delays). Calibrating must give back the truth.
TEST(Calibration, RecoversKnownDevicesThroughErrorModel) {
    struct Case {
        const char *name;
        bool modelled;
    };
    const Case cases[] = {{"ideal standards", false}, {"modelled standards", true}};
    const std::vector<int64_t> freqs = frequency_grid(1000000, 29900000, 31); // 1 MHz .. 898 MHz
    const SyntheticAnalyser analyser;

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calibration cal;
        SyntheticAnalyser::Standards standards;
        if (c.modelled) {
            // The model parameters count only while the matching useIdeal flag is false, so all
            // four are switched off before the parameters are set.
            cal.useIdealShort = cal.useIdealOpen = cal.useIdealLoad = cal.useIdealThrough = false;
            cal.shortL0 = 20e-12, cal.shortL1 = 5e-21, cal.shortL2 = 1e-30, cal.shortL3 = 1e-40;
            cal.shortLength = 15e-12;
            cal.openC0 = 50e-15, cal.openC1 = 1e-24, cal.openC2 = 1e-33, cal.openC3 = 1e-42;
            cal.openLength = 20e-12;
            cal.loadR = 51.5, cal.loadL = 30e-12, cal.loadLength = 5e-12;
            cal.throughLength = 40e-12;
            // These functions repeat the coefficients given to the calibration above as plain
            // numbers. A value changed on one side only would make the simulated standard differ
            // from its model, and the devices would no longer be recovered within 1e-9.
            standards.shortGamma = [](double f) {
                // The higher terms matter towards the top of the grid: at 898 MHz the sum is 20 +
                // 4.49 + 0.81 + 0.07, about 25.4 pH, so an ignored coefficient or a wrong power of
                // f would show.
                const double l = 20e-12 + 5e-21 * f + 1e-30 * f * f + 1e-40 * f * f * f;
                return reflection(Complex(0.0, omega_of(f) * l), f, 15e-12);
            };
            standards.openGamma = [](double f) {
                const double cap = 50e-15 + 1e-24 * f + 1e-33 * f * f + 1e-42 * f * f * f;
                // The impedance divides by frequency times capacitance, so this form cannot be
                // used at zero frequency. The grid starts at 1 MHz, and at 898 MHz the capacitance
                // has grown from 50 to about 52.4 fF.
                return reflection(1.0 / Complex(0.0, omega_of(f) * cap), f, 20e-12);
            };
            standards.loadGamma = [](double f) {
                return reflection(Complex(51.5, omega_of(f) * 30e-12), f, 5e-12);
            };
            standards.throughDelaySeconds = 40e-12;
        }
        analyser.capture(cal, freqs, standards, true);
        ASSERT_TRUE(cal.isValid2Port());
        ASSERT_TRUE(cal.calculateCorrections().first);

        // The reflections include a perfect match, a purely reactive value and values close to a
        // short and to an open, where an error in e11 weighs more than near the centre.
        const Complex loads[] = {{0.0, 0.0}, {0.3, 0.2}, {0.0, -0.5}, {-0.9, 0.1}, {0.95, 0.0}};
        const Complex transmissions[] = {{1.0, 0.0}, {0.1, -0.05}, {-0.3, 0.6}};
        // Devices are measured only at calibrated frequencies. The error terms vary with
        // frequency, so between two points the terms of the nearest one would leave an error far
        // above the tolerance.
        for (int64_t f : freqs) {
            for (Complex gamma : loads)
                EXPECT_LT(
                    std::abs(corrected11(cal, analyser.measure11(double(f), gamma), f) - gamma),
                    1e-9)
                    << f;
            for (Complex s21 : transmissions)
                EXPECT_LT(std::abs(corrected21(cal, analyser.measure21(double(f), s21), f) - s21),
                          1e-9)
                    << f;
        }
    }
}

TEST(Calibration, ModelledOpenWithoutCapacitanceIsIdeal) {
    const std::vector<int64_t> freqs = {0, 1000000, 500000000};
    const SyntheticAnalyser analyser;
    Calibration ideal;
    analyser.capture(ideal, freqs, {}, false);
    // Copied before either object is calculated, so both work from identical readings and a
    // difference in the terms could come only from the model of the open.
    Calibration modelled = ideal;
    modelled.useIdealOpen = false;
    modelled.openC0 = modelled.openC1 = modelled.openC2 = modelled.openC3 = 0.0;
    // A 1 ns offset would turn the reflection by 0.72 degrees at 1 MHz. Equal terms below
    // therefore show that the length is left out too when all capacitances are zero.
    modelled.openLength = 1e-9;
    ASSERT_TRUE(ideal.calculateCorrections().first);
    ASSERT_TRUE(modelled.calculateCorrections().first);
    EXPECT_EQ(modelled.e00, ideal.e00);
    EXPECT_EQ(modelled.e11, ideal.e11);
    EXPECT_EQ(modelled.deltaE, ideal.deltaE);
    // At zero frequency even a capacitive open is ideal.
    modelled.openC0 = 50e-15;
    EXPECT_EQ(modelled.openReflection(0.0), Calibration::openIdeal);
}

TEST(Calibration, FailureCases) {
    const std::vector<int64_t> freqs = frequency_grid(1000000, 1000000, 10);
    const SyntheticAnalyser analyser;
    const auto good = [&] {
        Calibration cal;
        analyser.capture(cal, freqs, {}, false);
        return cal;
    };
    const QString incomplete = "All of short, open and load calibration steps must be completed "
                               "for calibration to be applied.";
    const QString sizes = "All calibration data sets must be the same size.";

    struct Case {
        const char *name;
        // std::function is needed because some changes capture the analyser and the grid to record
        // two-port data. A plain function pointer could not hold such a lambda.
        std::function<void(Calibration &)> change;
        bool ok;
        QString message;
        bool calculatedAfter; // the object was calculated before the attempt
    };
    const Case cases[] = {
        {"no load", [](Calibration &c) { c.s11load.clear(); }, false, incomplete, true},
        {"no short", [](Calibration &c) { c.s11short.clear(); }, false, incomplete, true},
        {"open twice as long",
         [](Calibration &c) {
             c.s11open.insert(c.s11open.end(), c.s11open.begin(), c.s11open.end());
         },
         false, sizes, true},
        {"short equals open from point 3",
         [](Calibration &c) {
             // For ten points this hits indexes 3 and 7, that is 4 MHz and 8 MHz. The message
             // names the first of them, so the points are examined in ascending order.
             for (size_t i = 3; i < c.s11open.size(); i += 4)
                 c.s11open[i] = c.s11short[i];
         },
         false,
         "Two of short, open and load returned the same values at frequency 4000000 Hz: the "
         "short and the open differ by less than 1e-6.",
         false},
        // Every corrected S11 would read 1.0 although the ideal load keeps D away from zero.
        {"short equals load, ideal load", [](Calibration &c) { c.s11load = c.s11short; }, false,
         "Two of short, open and load returned the same values at frequency 1000000 Hz: the "
         "short and the load differ by less than 1e-6.",
         false},
        {"open within 1e-6 of the load at one point",
         [](Calibration &c) {
             // The offsets add up to 1.2e-6, but the distance between the two readings is about
             // 8.5e-7. The case fails only if closeness is not judged by the sum of both parts.
             c.s11load[6] =
                 Datapoint(c.s11load[6].freq, c.s11open[6].re + 6e-7, c.s11open[6].im - 6e-7);
         },
         false,
         "Two of short, open and load returned the same values at frequency 7000000 Hz: the "
         "open and the load differ by less than 1e-6.",
         false},
        {"open 2e-6 from the load is told apart",
         [](Calibration &c) {
             // Twice the limit on the real part alone. Readings this close still count as
             // different standards, and the calculation must go through.
             c.s11load[6] = Datapoint(c.s11load[6].freq, c.s11open[6].re + 2e-6, c.s11open[6].im);
         },
         true, "Calibration successful.", true},
        {"load of -50 ohm",
         [](Calibration &c) {
             c.useIdealLoad = false;
             // With no inductance and no length the model is exactly -50 ohm, so the denominator z
             // + 50 of its reflection is zero at each frequency. The error names the first one.
             c.loadR = -50.0, c.loadL = 0.0, c.loadLength = 0.0;
         },
         false, "The models of the standards give no usable correction at frequency 1000000 Hz.",
         false},
        // Measured data that is not a number (input validation off) is named as such.
        {"NaN in the open", [](Calibration &c) { c.s11open[2].re = std::nan(""); }, false,
         "The measured open data at frequency 3000000 Hz is not a number.", false},
        {"NaN in the load's imaginary part", [](Calibration &c) { c.s11load[9].im = std::nan(""); },
         false, "The measured load data at frequency 10000000 Hz is not a number.", false},
        {"infinite short", [](Calibration &c) { c.s11short[0].re = -HUGE_VAL; }, false,
         "The measured short data at frequency 1000000 Hz is infinite.", false},
        {"NaN in the through",
         [&](Calibration &c) {
             // The starting object holds one-port data only, so both ports are captured afresh
             // before the through is spoilt. Index 4 is the point at 5 MHz.
             analyser.capture(c, freqs, {}, true);
             c.s21through[4].im = std::nan("");
         },
         false, "The measured through data at frequency 5000000 Hz is not a number.", false},
        {"NaN in the isolation",
         [&](Calibration &c) {
             analyser.capture(c, freqs, {}, true);
             c.s21isolation[5].re = std::nan("");
         },
         false, "The measured isolation data at frequency 6000000 Hz is not a number.", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Calibration cal = good();
        // Each case starts from a working calibration. Only then can the second attempt show
        // whether the old terms survive a refusal or are dropped.
        ASSERT_TRUE(cal.calculateCorrections().first);
        const auto e00Before = cal.e00;
        c.change(cal);
        // Set up after the first calculation, so the messages looked for below belong to the
        // second attempt.
        LogCapture log;
        const auto [ok, message] = cal.calculateCorrections();
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(cal.isCalculated, c.calculatedAfter);
        // Missing or unequal sets are noticed before any term is touched, so the earlier
        // calibration stays in force and isCalculated stays true. Bad values are found later and
        // discard the old terms as well.
        if (message == incomplete || message == sizes) {
            EXPECT_TRUE(
                log.has(vlog::Level::Warning, "Tried to calibrate from insufficient data."));
            EXPECT_EQ(cal.e00, e00Before); // a failed precondition changes nothing
        }
        if (message.startsWith("The measured")) {
            EXPECT_TRUE(log.has(vlog::Level::Error, message));
        }
        // The log gets a general hint for the user, while the returned message names the frequency
        // and the two standards that coincide.
        if (message.startsWith("Two of")) {
            EXPECT_TRUE(log.has(vlog::Level::Error,
                                "Division error - did you use the same "
                                "measurement for two of short, open and load?"));
        }
        if (!cal.isCalculated) {
            // Nothing half-computed is left to apply.
            EXPECT_TRUE(cal.e00.empty());
            EXPECT_EQ(cal.correct11(0.1, 0.2, 4000000), std::make_pair(0.1, 0.2));
        }
    }
}

TEST(Calibration, MismatchedTwoPortDataCalibratesOnePortOnly) {
    const std::vector<int64_t> freqs = frequency_grid(1000000, 1000000, 10);
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, freqs, {}, true);
    // Through and isolation lose one point each, so they still match each other but not the ten
    // points of the short. Two-port terms need all five sets to be of one length.
    cal.s21through.pop_back();
    cal.s21isolation.pop_back();
    ASSERT_TRUE(cal.calculateCorrections().first);
    EXPECT_TRUE(cal.isValid1Port());
    EXPECT_FALSE(cal.isValid2Port());
    EXPECT_TRUE(cal.e30.empty());
    EXPECT_TRUE(cal.e10e32.empty());
    const Complex raw = analyser.measure11(2e6, {0.2, 0.1});
    EXPECT_LT(std::abs(corrected11(cal, raw, 2000000) - Complex(0.2, 0.1)), 1e-9);
    // The object is calculated, yet without two-port terms S21 comes back as read. A set
    // isCalculated therefore says nothing about S21 on its own.
    EXPECT_EQ(cal.correct21(0.5, 0.25, 2000000), std::make_pair(0.5, 0.25));
}

// Data sets replaced after the terms were computed (same length, other frequencies): the terms
// keep answering for the frequencies they were computed at.
TEST(Calibration, TermsKeepTheirFrequenciesWhenDataIsReplaced) {
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, frequency_grid(1000000, 1000000, 10), {}, true);
    ASSERT_TRUE(cal.calculateCorrections().first);
    const Calibration before = cal;
    // The new sets hold twenty points from 500 to 519 MHz, against ten terms from 1 to 10 MHz.
    // Looking up 600 MHz in the new data would give index 19, past the end of the terms, whereas
    // the old frequencies give index 9.
    analyser.capture(cal, frequency_grid(500000000, 1000000, 20), {}, true);
    // Filling in new data neither clears the flag nor drops the terms. Only another
    // calculateCorrections call brings them in line with the new readings.
    ASSERT_TRUE(cal.isCalculated && cal.isValid2Port());
    for (int64_t f : {1000000, 7000000, 600000000}) {
        EXPECT_EQ(cal.correct11(0.3, 0.1, f), before.correct11(0.3, 0.1, f));
        EXPECT_EQ(cal.correct21(0.3, 0.1, f), before.correct21(0.3, 0.1, f));
    }
}

TEST(Calibration, UncorrectablePointsPassUnchanged) {
    const std::vector<int64_t> freqs = {1000000};
    const SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, freqs, {}, true);
    cal.s21through = cal.s21isolation; // through read equal to isolation: e10e32 = 0
    // A zero e10e32 does not make the calculation fail. The reflection terms are still good, so
    // correct21 has to deal with the division by zero itself.
    ASSERT_TRUE(cal.calculateCorrections().first);
    EXPECT_EQ(cal.e10e32[0], Complex(0.0, 0.0));
    EXPECT_EQ(cal.correct21(0.4, -0.2, 1000000), std::make_pair(0.4, -0.2));

    // m * e11 - deltaE exactly zero.
    cal.e11[0] = {0.5, 0.0};
    // 0.5 * 0.5 - 0.25 is exactly zero because these numbers have exact binary forms. Decimal
    // fractions could leave a tiny remainder and miss the branch.
    cal.deltaE[0] = {0.25, 0.0};
    EXPECT_EQ(cal.correct11(0.5, 0.0, 1000000), std::make_pair(0.5, 0.0));

    // A quotient that overflows is not delivered either.
    cal.e10e32[0] = {1e-300, 0.0};
    // With e30 at zero the quotient is 1e10 / 1e-300 = 1e310, beyond the largest double of about
    // 1.8e308. The divisor itself is not zero, so testing only the divisor would let infinity
    // through.
    cal.e30[0] = {0.0, 0.0};
    EXPECT_EQ(cal.correct21(1e10, 0.0, 1000000), std::make_pair(1e10, 0.0));
}

TEST(Calibration, DelayRotatesThePoint) {
    struct Case {
        const char *name;
        Datapoint (*op)(const Datapoint &, double);
        double delay;
        Complex expected;
    };
    const Case cases[] = {
        {"S11, 1 ns", &Calibration::correctDelay11, 1e-9, {-0.5, 0.0}},
        {"S21, 1 ns", &Calibration::correctDelay21, 1e-9, {0.0, -0.5}},
        {"S21, -1 ns", &Calibration::correctDelay21, -1e-9, {0.0, 0.5}},
        {"S11, none", &Calibration::correctDelay11, 0.0, {0.5, 0.0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // At 250 MHz one nanosecond is a quarter of a period. S21 passes the delay once and turns
        // by -90 degrees, from 0.5 to -0.5j. S11 passes it twice and turns by 180 degrees, to
        // -0.5. A negative delay turns the other way.
        const Datapoint out = c.op(Datapoint(250000000, 0.5, 0.0), c.delay);
        EXPECT_EQ(out.freq, 250000000);
        EXPECT_NEAR(out.re, c.expected.real(), 1e-12);
        EXPECT_NEAR(out.im, c.expected.imag(), 1e-12);
    }
}

TEST(Calibration, CorrectionUsesNearestPoint) {
    // Different load readings make different terms at each of the three points.
    Calibration cal = flat_standards({1000000, 2000000, 3000000}, {-0.9, 0.05}, {0.9, 0.1}, {});
    for (size_t i = 0; i < 3; ++i)
        cal.s11load[i].re = 0.01 * double(i + 1);
    ASSERT_TRUE(cal.calculateCorrections().first);
    const Complex raw(0.3, -0.2);
    // The S11 correction written out with the terms of point k. The terms differ from point to
    // point, so comparing with this value reveals which index correct11 chose.
    auto with_terms = [&](size_t k) {
        return (raw - cal.e00[k]) / (raw * cal.e11[k] - cal.deltaE[k]);
    };
    struct Case {
        int64_t freq;
        size_t index;
    };
    // A tie at 1.5 MHz goes to the lower point, and one hertz more selects the next. A point is
    // accepted only if it is less than 10 GHz away; at exactly 10 GHz the search falls back to
    // index 0, even though the last point is nearer.
    const Case cases[] = {
        {1000000, 0},
        {1500000, 0},
        {1500001, 1},
        {2500000, 1},
        {3000000, 2},
        {3000000 + 9999999999LL, 2},
        {3000000 + 10000000000LL, 0},
        {-5000000, 0},
        {std::numeric_limits<int64_t>::max(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(corrected11(cal, raw, c.freq), with_terms(c.index)) << c.freq;
}

TEST(NearestPoint, BinarySearchAgreesWithScan) {
    std::mt19937_64 rng(12345);
    const int64_t bigStep = 6000000000LL; // beyond half the 10 GHz radius
    for (int round = 0; round < 400; ++round) {
        const size_t n = 1 + rng() % 12;
        std::vector<int64_t> freqs;
        // Starting at -1, 0 or 1 brings in negative and zero frequencies as well.
        int64_t f = int64_t(rng() % 3) - 1;
        // Every third round uses 6 GHz steps, which can leave gaps of 12 GHz, wider than the
        // search radius. The other rounds use steps of 1 to 4 Hz, where ties and equal neighbours
        // are frequent.
        const int64_t step = round % 3 == 0 ? bigStep : 1 + int64_t(rng() % 4);
        for (size_t i = 0; i < n; ++i) {
            freqs.push_back(f);
            f += int64_t(rng() % 3) * step; // equal neighbours now and then
        }
        // The distance from these extremes to a frequency may not fit into 64 bits: the maximum
        // minus -1 already overflows. Both searches have to cope with that and still agree.
        std::vector<int64_t> queries = {std::numeric_limits<int64_t>::min(),
                                        std::numeric_limits<int64_t>::max()};
        for (int64_t g : freqs)
            for (int64_t d : {-bigStep, -step, int64_t(-1), int64_t(0), int64_t(1), step, bigStep})
                queries.push_back(g + d);
        // Midpoints provoke ties. In a gap of 4 the query lies 2 from either side, while an odd
        // gap rounds down and favours the lower point.
        for (size_t i = 0; i + 1 < freqs.size(); ++i)
            queries.push_back(freqs[i] + (freqs[i + 1] - freqs[i]) / 2);

        ASSERT_TRUE(is_ascending(freqs));
        for (int64_t q : queries)
            ASSERT_EQ(nearest_point_ascending(freqs, q), nearest_point_scan(freqs, q)) << q;

        // Other orders use the scan.
        std::vector<int64_t> other = freqs;
        if (round % 2)
            std::reverse(other.begin(), other.end());
        else
            std::shuffle(other.begin(), other.end(), rng);
        // The caller works out the order once and passes it in, so nearest_point need not go
        // through the list for each query. The flag must belong to the list it is passed with.
        const bool ascending = is_ascending(other);
        if (ascending)
            continue; // a shuffle that came out sorted (or all equal)
        for (int64_t q : queries)
            ASSERT_EQ(nearest_point(other, ascending, q), nearest_point_scan(other, q));
    }
}

TEST(NearestPoint, Rules) {
    struct Case {
        std::vector<int64_t> freqs;
        int64_t query;
        size_t index;
    };
    const Case cases[] = {
        {{10, 20, 30}, 15, 0},                 // half-way: the lower
        {{10, 20, 20, 30}, 25, 1},             // tie among equals: the first of them
        {{10, 20, 30}, 1000, 2},               // above the last
        {{10, 20, 30}, 30 + 10000000000LL, 0}, // nothing nearer than 10 GHz
        {{30, 20, 10}, 15, 1},                 // descending: the earlier of the two
        {{20, 10, 30, 10}, 12, 1},             // unsorted with duplicates
        {{}, 5, 0},
    };
    for (const Case &c : cases) {
        // Both functions must obey the same rules, including index 0 for an empty list. That 0
        // refers to no element, so a caller has to rule out an empty list before using the index.
        EXPECT_EQ(nearest_point(c.freqs, is_ascending(c.freqs), c.query), c.index) << c.query;
        EXPECT_EQ(nearest_point_scan(c.freqs, c.query), c.index) << c.query;
    }
}
