// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/RFTools.h"
#include "core/rf/Datapoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();

// Compares each part with a relative tolerance of 1e-12. The test for equality comes first because
// the difference of two infinities is NaN, which would fail. With an expected 0 the tolerance
// shrinks with the value, so a zero must be met exactly.
void expectComplex(Complex got, Complex expected) {
    const auto near = [](double a, double b) {
        return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
    };
    EXPECT_TRUE(near(got.real(), expected.real()) && near(got.imag(), expected.imag()))
        << "got " << got << ", expected " << expected;
}
} // namespace

TEST(Datapoint, DerivedQuantities) {
    struct Case {
        const char *name;
        Datapoint p;
        // The Q is -1 where the resistance is 0, as for the short and the j50 inductor. For the
        // reflection -0.1j it is 0.2 / 0.99 = 20 / 99, positive although the reactance is
        // negative.
        double gain, vswr, phase, qFactor;
    };
    const double inf = INFINITY;
    // An exact zero is -inf dB; at or above unity the VSWR is infinite.
    const Case cases[] = {
        {"zero", {1000000, 0, 0}, -inf, 1, 0, 0},
        {"short", {1000000, -1, 0}, 0, inf, M_PI, -1},
        {"open", {1000000, 1, 0}, 0, inf, 0, 0},
        {"inductor j50", {1000000, 0, 1}, 0, inf, M_PI / 2, -1},
        {"active 1.5", {1000000, 1.5, 0}, 20 * std::log10(1.5), inf, 0, 0},
        {"just over unity", {1000000, 1 + 1e-7, 0}, 20 * std::log10(1 + 1e-7), inf, 0, 0},
        {"tenth", {1000000, 0, -0.1}, -20, 1.1 / 0.9, -M_PI / 2, 20.0 / 99},
    };
    // Infinities are compared for equality, as their difference is NaN and no tolerance fits it.
    const auto expectValue = [](double got, double expected) {
        if (std::isinf(expected))
            EXPECT_EQ(got, expected);
        else
            EXPECT_NEAR(got, expected, 1e-12);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectValue(c.p.gain(), c.gain);
        expectValue(c.p.vswr(), c.vswr);
        EXPECT_NEAR(c.p.phase(), c.phase, 1e-12);
        EXPECT_NEAR(c.p.qFactor(), c.qFactor, 1e-12);
    }
}

TEST(Datapoint, NonFiniteValuesAreMissing) {
    const double nan = NAN, inf = INFINITY;
    // One NaN or infinite part is enough to make the whole point missing, and the derived values
    // then read NaN, not some number that a search or chart could pick up.
    for (const Datapoint &p : {Datapoint(1, nan, 0), Datapoint(1, 0, nan), Datapoint(1, inf, 0),
                               Datapoint(1, -inf, nan), Datapoint(1, 0, -inf)}) {
        EXPECT_FALSE(p.finite());
        EXPECT_TRUE(std::isnan(p.gain()));
        EXPECT_TRUE(std::isnan(p.vswr()));
        EXPECT_TRUE(std::isnan(p.phase()));
    }
    // Large parts are still finite, even though the square of either one overflows a double.
    EXPECT_TRUE(Datapoint(1, 1e300, -1e300).finite());
}

TEST(Datapoint, OpenCircuitHasNoNaN) {
    // A calibrated open or a loaded file can hold gamma exactly 1.
    const Datapoint open(1000000, 1.0, 0.0);
    // (1 + g) / (1 - g) is 2 / 0 here, where a plain complex division could leave NaN in a part.
    // The imaginary part must be an exact 0, as the equivalents and the parallel form start from
    // it.
    EXPECT_EQ(open.impedance(), Complex(inf, 0));
    EXPECT_EQ(open.qFactor(), 0.0);
    EXPECT_EQ(open.capacitiveEquivalent(), inf);
    EXPECT_EQ(open.inductiveEquivalent(), 0.0);
    EXPECT_EQ(serial_to_parallel(open.impedance()), Complex(inf, inf));
}

TEST(Datapoint, EquivalentsAndEquality) {
    const Datapoint cap(1000000, 0.0, -1.0); // -j50 ohm
    // 1 / (2 pi * 1 MHz * 50 ohm) is about 3.18 nF. The same reactance read as an inductance is
    // negative, about -7.96 uH. The tolerances are absolute, so they must be tiny beside such
    // values.
    EXPECT_NEAR(cap.capacitiveEquivalent(), 1 / (2 * M_PI * 1e6 * 50), 1e-20);
    EXPECT_NEAR(cap.inductiveEquivalent(), -50 / (2 * M_PI * 1e6), 1e-18);
    // At 0 Hz the division has no finite result: the capacitance becomes infinite with the sign
    // kept, and the inductance is given as 0.
    EXPECT_EQ(Datapoint(0, 0, -1).capacitiveEquivalent(), -inf);
    EXPECT_EQ(Datapoint(0, 0, -1).inductiveEquivalent(), 0.0);
    EXPECT_EQ(cap, Datapoint(1000000, 0.0, -1.0));
    // Equality includes the frequency, not just the two parts.
    EXPECT_NE(cap, Datapoint(1000001, 0.0, -1.0));
    EXPECT_EQ(cap.z(), Complex(0, -1));
}

TEST(RFTools, Conversions) {
    expectComplex(gamma_to_impedance({0, 0}), {50, 0});
    expectComplex(gamma_to_impedance({-1, 0}), {0, 0});
    expectComplex(gamma_to_impedance({0, 1}), {0, 50});
    // With a 75 ohm reference, 75 * (4/3) / (2/3) = 150; without the second argument the reference
    // is 50 ohm.
    expectComplex(gamma_to_impedance({1.0 / 3, 0}, 75), {150, 0});
    expectComplex(reflection_coefficient({150, 0}, 75), {1.0 / 3, 0});
    expectComplex(reflection_coefficient({50, 0}), {0, 0});
    expectComplex(reflection_coefficient({0, 0}), {-1, 0});
    expectComplex(impedance_to_norm({100, 50}), {2, 1});
    expectComplex(norm_to_impedance({2, 1}), {100, 50});

    EXPECT_NEAR(impedance_to_capacitance({0, -100}, 1e6), 1.5915494309189535e-9, 1e-21);
    // Zero frequency and zero reactance both divide by zero but differ in sign: -inf for the
    // first, +inf for the second.
    EXPECT_EQ(impedance_to_capacitance({0, -100}, 0), -inf);
    EXPECT_EQ(impedance_to_capacitance({50, 0}, 1e6), inf);
    EXPECT_NEAR(impedance_to_inductance({0, 100}, 1e6), 1.5915494309189535e-5, 1e-17);
    EXPECT_EQ(impedance_to_inductance({0, 100}, 0), 0.0);
}

TEST(RFTools, SeriesAndParallel) {
    struct Case {
        Complex series, parallel;
    };
    // For 3 + 4j the squared magnitude is 25, so the parallel parts are 25 / 3 and 25 / 4. A
    // series part of 0 leaves its parallel branch open, hence inf, but 0 + 0j is a short and stays
    // 0.
    const Case cases[] = {
        {{0, 50}, {inf, 50}},   {{50, 0}, {50, inf}},           {{0, -50}, {inf, -50}},
        {{0, 0}, {0, 0}},       {{3, 4}, {25.0 / 3, 25.0 / 4}}, {{-3, 4}, {-25.0 / 3, 25.0 / 4}},
        {{inf, 0}, {inf, inf}}, {{inf, -5}, {inf, -inf}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.series);
        expectComplex(serial_to_parallel(c.series), c.parallel);
    }
    expectComplex(parallel_to_serial({25.0 / 3, 25.0 / 4}), {3, 4});
    // The plain formula would divide 0 by 0 here.
    EXPECT_EQ(parallel_to_serial({0, 0}), Complex(0, 0));
}

TEST(RFTools, GroupDelay) {
    // Phases 0, -0.1, -0.3 rad at 0, 100 and 200 Hz.
    const DatapointList points = {
        {0, 1, 0},
        {100, std::cos(-0.1), std::sin(-0.1)},
        {200, std::cos(-0.3), std::sin(-0.3)},
    };
    // The delay is the phase drop over 2 pi times the frequency span. At the middle point both
    // neighbours are used, 0.3 rad over 200 Hz; the ends have one neighbour, so the last takes 0.2
    // rad over 100 Hz.
    const double cycle = 2 * M_PI;
    EXPECT_NEAR(groupDelay(points, 0), 0.1 / cycle / 100, 1e-15); // one-sided
    EXPECT_NEAR(groupDelay(points, 1), 0.3 / cycle / 200, 1e-15); // central
    EXPECT_NEAR(groupDelay(points, 2), 0.2 / cycle / 100, 1e-15); // one-sided
    // One point, two points on the same frequency and an empty list give no span to divide by, and
    // the answer is 0.
    EXPECT_EQ(groupDelay({{100, 0, 1}}, 0), 0.0);
    EXPECT_EQ(groupDelay({{100, 0, 1}, {100, 1, 0}}, 1), 0.0);
    EXPECT_EQ(groupDelay({}, 0), 0.0);
}

TEST(RFTools, ParseFrequency) {
    struct Case {
        QString text;
        int64_t hz;
    };
    // Spaces are dropped wherever they stand. The case of m matters: 14.05 mhz is 0.01405 Hz and
    // rounds to 0. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Negative
    // numbers give 0, while text that is no number and values beyond int64_t give -1. The largest
    // int64_t must come back exactly, which a detour through double would not manage.
    const Case cases[] = {
        {"14.05MHz", 14050000},
        {"14.05 MHZ", 14050000},
        {"14050k", 14050000},
        {"14050000", 14050000},
        {" 1 . 5 G h z", 1500000000},
        {"5K", 5000},
        {"5kHz", 5000},
        {"14.05 mhz", 0}, // milli
        {"5mHz", 0},
        {"-5", 0},
        {"-5MHz", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"0.5", 0},
        {"1e3", 1000},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"9223372036854775808", -1},
        {"1e30", -1},
        {"1e-2000000", 0},
        {"1e2000000", -1},
        {"", -1},
        {"Hz", -1},
        {"abc", -1},
        {"\u221e", -1},
        {"-\u221e", -1},
        {"\u221eHz", -1},
        {"5 x", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(parseFrequency(c.text), c.hz);
        // The name in RFTools must give the same answers as the free function.
        EXPECT_EQ(RFTools::parseFrequency(c.text), c.hz);
    }
}
