// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TDRProfile.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>

namespace {

// Checks the time domain profile of a sweep against synthetic cables of known length. openCable()
// builds the reflection of a lossless open line, compute() turns it into the impulse, the step
// response, the impedance and the length, and directTd() recomputes single impulse samples from
// the defining sum. The refusal tests first compute a good profile and then feed a bad sweep to
// the same object, because a refused sweep must leave the earlier result as it was. Distances on
// the axis are two-way, so they are halved before they are compared with a cable length.
constexpr double c = 299792458.0;

// An open cable: gamma(f) = exp(-j 2 pi f 2 tau), tau the one-way delay.
DatapointList openCable(double metres, double vf, int64_t startHz, int64_t stepHz, int n) {
    // The velocity factor slows the wave: 1 m at 0.66 takes about 5.05 ns one way. The phase below
    // uses twice that, since the reflection travels down the cable and back.
    const double tau = metres / (vf * c);
    DatapointList list;
    for (int i = 0; i < n; ++i) {
        const int64_t f = startHz + stepHz * i;
        const std::complex<double> g = std::polar(1.0, -2.0 * M_PI * double(f) * 2.0 * tau);
        list.emplace_back(f, g.real(), g.imag());
    }
    return list;
}

// |(1/16384) sum w(m) x(m) e^(+2 pi i k m / 16384)| computed directly.
double directTd(const DatapointList &s11, int k) {
    // Needs at least two points, as the window divides by n - 1. Points past 16384 are left out of
    // the sum, but the window is still stretched over all n.
    const size_t n = s11.size();
    std::complex<double> sum = 0.0;
    for (size_t m = 0; m < std::min<size_t>(n, 16384); ++m) {
        // Blackman weights: 0 at both ends and 0.42 + 0.5 + 0.08 = 1 in the middle.
        const double w = 0.42 - 0.5 * std::cos(2 * M_PI * double(m) / double(n - 1)) +
                         0.08 * std::cos(4 * M_PI * double(m) / double(n - 1));
        // Short sweeps need no padding here, as the missing samples would only add zeros to the
        // sum.
        sum += w * s11[m].z() * std::polar(1.0, 2 * M_PI * double(k) * double(m) / 16384.0);
    }
    return std::abs(sum) / 16384.0;
}

} // namespace

TEST(TDRProfile, DistanceSampleForPolyethyleneAtOneMegahertzStep) {
    TDRProfile p;
    ASSERT_EQ(p.compute(openCable(1.0, 0.66, 1000000, 1000000, 101), 0.66),
              TDRProfile::Status::Computed);
    ASSERT_EQ(p.distance_axis.size(), 16384u);
    EXPECT_EQ(p.distance_axis[0], 0.0);
    // The transform's step, 1 / (16384 df), not 1 / (16383 df).
    EXPECT_NEAR(p.distance_axis[1], 0.012076, 1e-6);
    // By hand: 0.66 x 299792458 / (16384 x 1 MHz) = 0.0120766 m, a two-way distance. The last
    // sample lies 16383 such steps out, at about 197.85 m.
    EXPECT_NEAR(p.distance_axis[1], 0.66 * c / (16384 * 1e6), 1e-15);
    EXPECT_NEAR(p.distance_axis.back(), 0.66 * c / 1e6 * 16383 / 16384, 1e-9);
}

TEST(TDRProfile, OpenCableLengthWithinOneSample) {
    struct Case {
        double metres, vf;
        int64_t start, step;
        int points;
    };
    const std::vector<Case> cases = {
        {10.0, 0.66, 1000000, 5000000, 101},
        {12.345, 0.8, 50000, 1000000, 1010},
        {3.2, 0.7, 1000000, 9000000, 101},
        {40.0, 0.85, 100000, 300000, 10100},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.metres);
        TDRProfile p;
        ASSERT_EQ(p.compute(openCable(k.metres, k.vf, k.start, k.step, k.points), k.vf),
                  TDRProfile::Status::Computed);
        // Both the axis step and the peak's distance are two-way, so both are halved. For the 10 m
        // cable the tolerance is 2.415 mm / 2, about 1.2 mm.
        const double oneWaySample = p.distance_axis[1] / 2.0;
        EXPECT_NEAR(p.distance_axis[size_t(p.peak)] / 2.0, k.metres, oneWaySample);
        // The published length is the precise one rounded to whole millimetres, so the test of
        // accuracy below has to read preciseLength.
        EXPECT_EQ(p.length, std::round(p.preciseLength * 1000) / 1000);
    }
}

// Between samples the parabolic vertex of the peak finds the length within 0.1 mm, from half a
// metre to 50 m, wherever the cable falls between two samples; the whole sample is up to half a
// sample off.
TEST(TDRProfile, LengthBetweenSamples) {
    struct Case {
        double metres, vf;
        int64_t start, step;
        int points;
    };
    // The 40 m row has the coarsest samples, about 25.9 mm one way, so its nearest sample can be
    // some 13 mm off. That makes it the hardest row for the 0.1 mm limit.
    const Case cases[] = {
        {0.5, 0.66, 1000000, 9000000, 101},    {0.5123, 0.7, 50000, 3000000, 1010},
        {1.0, 0.66, 1000000, 5000000, 101},    {3.2, 0.7, 1000000, 9000000, 101},
        {7.777, 0.8, 100000, 1500000, 201},    {12.345, 0.8, 50000, 1000000, 1010},
        {25.0017, 0.66, 100000, 1000000, 505}, {40.0, 0.85, 100000, 300000, 10100},
        {50.0, 0.66, 100000, 1000000, 1010},   {49.9993, 0.9, 50000, 2000000, 101},
    };
    double worstPrecise = 0.0, worstSample = 0.0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.metres);
        TDRProfile p;
        ASSERT_EQ(p.compute(openCable(k.metres, k.vf, k.start, k.step, k.points), k.vf),
                  TDRProfile::Status::Computed);
        // A cable beyond this range would wrap and read short, and the errors below would then say
        // nothing about the interpolation.
        ASSERT_LT(k.metres, p.unambiguousRange);
        const double precise = std::abs(p.preciseLength - k.metres);
        const double sample = std::abs(p.distance_axis[size_t(p.peak)] / 2.0 - k.metres);
        worstPrecise = std::max(worstPrecise, precise);
        worstSample = std::max(worstSample, sample);
        EXPECT_LT(precise, 1e-4);
        // Interpolating must not make a length worse, even for a cable that falls right on a
        // sample; 1e-12 only allows for rounding.
        EXPECT_LE(precise, sample + 1e-12);
    }
    std::printf("TDR length: worst %.3g mm between samples, %.3g mm on the nearest sample\n",
                worstPrecise * 1e3, worstSample * 1e3);
}

TEST(TDRProfile, ImpulseIsTheWindowedInverseTransform) {
    // With 37 points nearly all of the 16384 inputs are padding, so values left unset or scaled by
    // the point count would show at once.
    const DatapointList s11 = openCable(5.0, 0.66, 1000000, 3000000, 37);
    TDRProfile p;
    p.compute(s11, 0.66);
    for (int k : {0, 1, 77, 500, 8191, 16383})
        EXPECT_NEAR(p.td[size_t(k)], directTd(s11, k), 1e-15) << k;
}

TEST(TDRProfile, StepResponseIsTheFullConvolutionWithOnes) {
    TDRProfile p;
    p.compute(openCable(7.0, 0.66, 1000000, 2000000, 201), 0.66);
    // A full convolution of two lists of 16384 has 2 x 16384 - 1 = 32767 samples.
    ASSERT_EQ(p.step_response.size(), 32767u);
    ASSERT_EQ(p.step_response_Z.size(), 32767u);
    for (int k : {0, 1, 2, 100, 8191, 16382, 16383, 16384, 20000, 32765, 32766}) {
        double direct = 0.0;
        // Only the overlap of the two lists counts: at k = 20000 the sum runs from j = 3617 to
        // 16383, at k = 32766 it holds the last sample alone. The chosen k lie on both sides of
        // 16383, where the sum stops growing and starts to shrink.
        for (int j = std::max(0, k - 16383); j <= std::min(k, 16383); ++j)
            direct += p.td[size_t(j)];
        EXPECT_NEAR(p.step_response[size_t(k)], direct, 1e-12 * std::max(1.0, direct)) << k;
        // The impedance is checked from the profile's own step value, not from the direct sum,
        // because the division by 1 - s would magnify their tiny difference. A step of 0.5 gives
        // 150 ohm.
        const double s = p.step_response[size_t(k)];
        EXPECT_DOUBLE_EQ(p.step_response_Z[size_t(k)], 50.0 * (1 + s) / (1 - s)) << k;
    }
}

TEST(TDRProfile, ReusedBuffersDoNotCarryOldSamples) {
    const DatapointList small = openCable(2.0, 0.66, 1000000, 5000000, 51);
    TDRProfile reused;
    // The long sweep comes first: its points 51 to 2999 would still be in the transform's input if
    // the 51-point sweep did not clear them. The comparison with a fresh profile is exact, without
    // a tolerance.
    reused.compute(openCable(20.0, 0.66, 1000000, 500000, 3000), 0.66);
    reused.compute(small, 0.66);
    TDRProfile fresh;
    fresh.compute(small, 0.66);
    EXPECT_EQ(reused.td, fresh.td);
    EXPECT_EQ(reused.step_response_Z, fresh.step_response_Z);
    EXPECT_EQ(reused.length, fresh.length);
}

TEST(TDRProfile, LongerThanTheTransformIsCut) {
    TDRProfile p;
    EXPECT_EQ(p.compute(openCable(1.0, 0.66, 1000000, 1000, 20000), 0.66),
              TDRProfile::Status::Computed);
    EXPECT_EQ(p.td.size(), 16384u);
}

TEST(TDRProfile, NothingChangesWithoutASpan) {
    TDRProfile p;
    EXPECT_EQ(p.compute({}, 0.66), TDRProfile::Status::TooFewPoints);
    EXPECT_EQ(p.compute({{1000000, 0.5, 0.0}}, 0.66), TDRProfile::Status::TooFewPoints);
    EXPECT_TRUE(p.td.empty());
    ASSERT_EQ(p.compute(openCable(10.0, 0.66, 1000000, 5000000, 101), 0.66),
              TDRProfile::Status::Computed);
    const std::vector<double> td = p.td;
    const double length = p.length;
    // The first two frequencies are equal while the third is 1 MHz higher. The expected answer is
    // ZeroSpan, not Uneven, and the profile from the 10 m cable stays.
    EXPECT_EQ(p.compute({{1000000, 0.5, 0.0}, {1000000, 0.1, 0.0}, {2000000, 0.0, 0.0}}, 0.66),
              TDRProfile::Status::ZeroSpan);
    EXPECT_EQ(p.td, td);
    EXPECT_EQ(p.length, length);
}

TEST(TDRProfile, LengthTexts) {
    struct Case {
        double metres;
        const char *text;
    };
    // By hand: 12.345 / 0.3048 = 40.502 ft, and 0.502 x 12 = 6.0 in. Metres keep at least one
    // decimal, but are not cut to three, as 0.3048 shows.
    const std::vector<Case> cases = {
        {12.345, "12.345 m (40ft 6.0in)"}, {0.0, "0.0 m (0ft 0.0in)"},
        {1.0, "1.0 m (3ft 3.4in)"},        {0.3048, "0.3048 m (1ft 0.0in)"},
        {100.5, "100.5 m (329ft 8.7in)"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(tdr_length_text(k.metres), QString::fromUtf8(k.text)) << k.metres;
    EXPECT_EQ(tdr_short_length_text(12.345), "12.345 m");
}

// A NaN or infinite point would spread over every sample: the sweep is refused, the last
// profile stays.
TEST(TDRProfile, NonFinitePointsAreRefused) {
    TDRProfile p;
    ASSERT_EQ(p.compute(openCable(10.0, 0.66, 1000000, 5000000, 101), 0.66),
              TDRProfile::Status::Computed);
    const std::vector<double> td = p.td;
    const double length = p.length;
    for (const Datapoint bad : {Datapoint(0, NAN, 0.0), Datapoint(0, 0.0, INFINITY)}) {
        DatapointList s11 = openCable(3.0, 0.66, 1000000, 5000000, 101);
        // Only the two values are copied. Taking the frequency 0 of the bad point as well would
        // make the sweep uneven and leave the cause of the refusal unclear.
        s11[50].re = bad.re;
        s11[50].im = bad.im;
        EXPECT_EQ(p.compute(s11, 0.66), TDRProfile::Status::NotFinite);
        EXPECT_EQ(p.td, td);
        EXPECT_EQ(p.length, length);
    }
}

// The transform assumes one frequency step: a sweep with a point left out (as --lenient drops
// one that is not a number) or a repeated frequency is refused; a hertz of rounding is not.
TEST(TDRProfile, UnevenStepsAreRefused) {
    TDRProfile p;
    ASSERT_EQ(p.compute(openCable(10.0, 0.66, 1000000, 5000000, 101), 0.66),
              TDRProfile::Status::Computed);
    const std::vector<double> td = p.td;
    const double length = p.length;
    struct Case {
        const char *name;
        void (*change)(DatapointList &);
        TDRProfile::Status status;
    };
    // The second row erases the last but one point, since without the final one the sweep would be
    // shorter but still even. 100 kHz is 2 % of the 5 MHz step and is refused, while 1 Hz is
    // accepted.
    const Case cases[] = {
        {"a point left out", [](DatapointList &s) { s.erase(s.begin() + 50); },
         TDRProfile::Status::Uneven},
        {"the last point left out", [](DatapointList &s) { s.erase(s.end() - 2); },
         TDRProfile::Status::Uneven},
        {"a repeated frequency", [](DatapointList &s) { s.insert(s.begin() + 30, s[30]); },
         TDRProfile::Status::Uneven},
        {"a step 2% long", [](DatapointList &s) { s[70].freq += 100000; },
         TDRProfile::Status::Uneven},
        {"one hertz of rounding", [](DatapointList &s) { s[70].freq += 1; },
         TDRProfile::Status::Computed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DatapointList s11 = openCable(3.0, 0.66, 1000000, 5000000, 101);
        c.change(s11);
        // A fresh profile shows the status for a first sweep; p, which holds the 10 m cable, shows
        // that a refusal changes nothing. The accepted row skips p, because it would replace the
        // profile that later rows compare with.
        TDRProfile fresh;
        EXPECT_EQ(fresh.compute(s11, 0.66), c.status);
        if (c.status == TDRProfile::Status::Computed) {
            EXPECT_NEAR(fresh.length, 3.0, 0.2);
            continue;
        }
        EXPECT_EQ(p.compute(s11, 0.66), c.status);
        EXPECT_EQ(p.td, td);
        EXPECT_EQ(p.length, length);
    }
    EXPECT_EQ(tdr_uneven_text(),
              "Cannot compute cable length: the sweep's frequencies are not evenly spaced");
}

// A 12 m cable swept 50 kHz to 900 MHz in 101 points wraps around the 10.993 m this step can
// resolve (c 0.66 / (2 8999500 Hz), by hand) and reads 12 - 10.993 = 1.007 m.
TEST(TDRProfile, UnambiguousRange) {
    TDRProfile p;
    // The last point is 50 kHz + 100 x 8.9995 MHz = 900 MHz. The sweep is still Computed: wrapping
    // cannot be told from the data, so the range is reported beside the length.
    ASSERT_EQ(p.compute(openCable(12.0, 0.66, 50000, 8999500, 101), 0.66),
              TDRProfile::Status::Computed);
    EXPECT_NEAR(p.unambiguousRange, 10.993000848936052, 1e-9);
    EXPECT_NEAR(p.length, 1.007, 0.02);
    EXPECT_EQ(tdr_range_note(p.unambiguousRange),
              "lengths beyond the 10.99 m this sweep can resolve read short: use a narrower "
              "span or more points");
}

TEST(TDRProfile, VelocityFactorRange) {
    // 1e-300 reads every length as 0.0 m.
    for (double v :
         {-1.0, 0.0, 1e-300, 1e-9, 0.0099, 2.0, 1e300, 1.0000001, double(NAN), double(INFINITY)})
        EXPECT_FALSE(tdr_velocity_valid(v)) << v;
    // Both ends belong to the range, while 0.0099 and 1.0000001 just miss it. NaN needs its own
    // row above, as it compares false with both limits.
    for (double v : {0.01, 0.66, 1.0})
        EXPECT_TRUE(tdr_velocity_valid(v)) << v;
}
