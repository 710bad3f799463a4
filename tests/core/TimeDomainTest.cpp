// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TimeDomain.h"
#include "QtPrinters.h"
#include "core/analysis/TDRProfile.h"
#include "core/analysis/TimeGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

// Reference numbers from NumPy 1.24 / SciPy 1.10 (np.hanning, np.blackman, np.kaiser,
// signal.get_window, interp1d(kind="cubic"), np.fft.irfft, np.fft.ifft), written out here.

namespace {

// Checks the windows, the spline, the extrapolation to 0 Hz, the lowpass and bandpass transforms
// and the time gate against reference numbers and against lines whose answer is known. lossyLine()
// feeds the transform tests and twoReflections() the gate tests. The tests follow the path of the
// data: a window and a resampled spectrum come first, then the impulse and step response that
// TDRProfile makes of them, then the gate that keeps one stretch of time. Refusals are checked by
// their cause as well as by the absence of a result.
constexpr double c = 299792458.0;
using cd = std::complex<double>;

// The beta matters for Kaiser alone; the other shapes carry the default along.
TDWindow win(TDWindowShape s, double beta = 6.0) { return TDWindow{s, beta}; }

// 0.4 exp(-j 2 pi f tau) exp(-f / 400 MHz) - 0.1, tau the round trip of 1.5 m at VF 0.66.
DatapointList lossyLine(int64_t f0, int64_t df, int n) {
    const double tau = 2 * 1.5 / (0.66 * c);
    DatapointList list;
    for (int i = 0; i < n; ++i) {
        const double f = double(f0 + df * i);
        // The loss makes the magnitude depend on frequency, and the constant -0.1 acts as a second
        // reflection at time zero. At 0 Hz the formula gives 0.4 - 0.1 = 0.3. The round trip takes
        // 15.16 ns.
        const cd s = 0.4 * std::polar(1.0, -2 * M_PI * f * tau) * std::exp(-f / 4e8) - 0.1;
        list.emplace_back(f0 + df * i, s.real(), s.imag());
    }
    return list;
}

// Two reflections: gamma1 at d1 and gamma2 at d2 metres (one way, in air).
DatapointList twoReflections(double g1, double d1, double g2, double d2) {
    DatapointList list;
    for (int i = 0; i < 1001; ++i) {
        // Frequencies are whole hertz, and the step comes to exactly 2.999 MHz, so the sweep is
        // even and ends at 3 GHz.
        const int64_t f = 1000000 + int64_t(std::llround(i * (3e9 - 1e6) / 1000.0));
        const double w = 2 * M_PI * double(f);
        const cd s = g1 * std::polar(1.0, -w * 2 * d1 / c) + g2 * std::polar(1.0, -w * 2 * d2 / c);
        list.emplace_back(f, s.real(), s.imag());
    }
    return list;
}

} // namespace

TEST(TimeDomainWindow, MatchesNumPyWindows) {
    struct Case {
        TDWindow w;
        bool half;
        std::vector<double> expected;
    };
    // A symmetric window runs from edge to edge, so Hann is 0 at both ends. A half window starts
    // at its peak, on 0 Hz, and would reach the edge one sample after its last: Hann of 5 is 0.5 +
    // 0.5 cos(pi k / 5), which is 0.095 at k = 4 and not 0. The -1.4e-17 of Blackman is the
    // rounding left by 0.42 - 0.5 + 0.08.
    const std::vector<Case> cases = {
        {win(TDWindowShape::Rectangular), false, {1, 1, 1, 1, 1, 1, 1, 1}},
        {win(TDWindowShape::Hann),
         false,
         {0.0, 0.1882550990706333, 0.6112604669781573, 0.9504844339512095, 0.9504844339512095,
          0.6112604669781573, 0.1882550990706333, 0.0}},
        {win(TDWindowShape::Blackman),
         false,
         {-1.3877787807814457e-17, 0.09045342435412812, 0.45918295754596367, 0.9203636180999081,
          0.9203636180999081, 0.45918295754596367, 0.09045342435412812, -1.3877787807814457e-17}},
        {win(TDWindowShape::Kaiser, 6.0),
         false,
         {0.014873337104763207, 0.19978195130647008, 0.5913121823478988, 0.9454284905890261,
          0.9454284905890261, 0.5913121823478988, 0.19978195130647008, 0.014873337104763207}},
        {win(TDWindowShape::Kaiser, 2.5),
         false,
         {0.3039662294153687, 0.5850725657812221, 0.8343032264128144, 0.9806106289486319,
          0.9806106289486319, 0.8343032264128144, 0.5850725657812221, 0.3039662294153687}},
        {win(TDWindowShape::Hann),
         true,
         {1.0, 0.9045084971874737, 0.6545084971874737, 0.3454915028125263, 0.09549150281252627}},
        {win(TDWindowShape::Blackman),
         true,
         {0.9999999999999999, 0.8492298567374695, 0.509787137637478, 0.2007701432625305,
          0.04021286236252204}},
        {win(TDWindowShape::Kaiser, 6.0),
         true,
         {1.0, 0.8954001841928597, 0.6344902671476397, 0.3390180566488852, 0.11939845843903255}},
        {win(TDWindowShape::Rectangular), true, {1, 1, 1, 1, 1}},
    };
    for (const Case &k : cases) {
        const std::vector<double> w = k.half ? td_window_half(k.w, k.expected.size())
                                             : td_window_symmetric(k.w, k.expected.size());
        // The sizes are asserted first, since the loop indexes both lists by the result's size.
        ASSERT_EQ(w.size(), k.expected.size());
        for (size_t i = 0; i < w.size(); ++i)
            EXPECT_NEAR(w[i], k.expected[i], 1e-14) << td_window_key(k.w).toStdString() << " " << i;
    }
}

TEST(TimeDomainWindow, KeysReadBackAndBadKeysNameTheirCause) {
    // Writing must give back the very text that was read, so 6 stays "6" and not "6.0", and a beta
    // of 0 is kept.
    for (const char *key : {"rect", "hann", "blackman", "kaiser:6", "kaiser:2.5", "kaiser:0"}) {
        const auto w = td_window_from_key(QString::fromLatin1(key));
        ASSERT_TRUE(w) << key;
        EXPECT_EQ(td_window_key(*w), QString::fromLatin1(key));
    }
    // Without a number the key means beta 6.
    EXPECT_EQ(td_window_from_key(QStringLiteral("kaiser"))->kaiserBeta, 6.0);
    EXPECT_EQ(td_window_name(win(TDWindowShape::Kaiser, 6)), QStringLiteral("Kaiser (\u03b2 6)"));
    // NaN, infinity, a negative beta and 51 are refused although the part before the colon is
    // known. Each refusal must also fill in the reason.
    for (const char *bad : {"kaiser:nan", "kaiser:inf", "kaiser:-1", "kaiser:51", "hamming", ""}) {
        QString why;
        EXPECT_FALSE(td_window_from_key(QString::fromLatin1(bad), &why)) << bad;
        EXPECT_FALSE(why.isEmpty()) << bad;
    }
    EXPECT_EQ(td_mode_from_key(QStringLiteral("lowpass-step")), TDMode::LowpassStep);
    // The bare word does not say whether impulse or step is meant, so it reads as no mode.
    EXPECT_FALSE(td_mode_from_key(QStringLiteral("lowpass")));
}

TEST(TimeDomainSpline, MatchesSciPyNotAKnotCubic) {
    // The nodes are unevenly spaced on purpose: a spline that assumed equal steps would pass on
    // even nodes only.
    std::vector<double> x = {0, 1, 2.5, 3, 4.5, 6, 7}, y;
    for (double v : x)
        y.push_back(std::sin(v) + 0.1 * v * v);
    // 7.0 is the last node itself, so the end of the range must be covered too; there the spline
    // returns the node's value, sin 7 + 4.9 = 5.55699.
    const std::vector<double> got = cubic_spline(x, y, {0.2, 1.7, 2.9, 5.0, 6.99, 7.0});
    const double expected[] = {0.23577946791810966, 1.243754981338959, 1.0810982235048507,
                               1.5628949014052806,  5.534185252237297, 5.556986598718789};
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], expected[i], 1e-12) << i;
    // Four nodes: one cubic through all of them.
    const std::vector<double> four = cubic_spline({0, 1, 3, 4}, {1, -2, 0.5, 3}, {0.5, 2, 3.5});
    EXPECT_NEAR(four[0], -1.0104166666666667, 1e-12);
    // By hand, the cubic through all four nodes weighs them -1/6, 2/3, 2/3 and -1/6 at x = 2: -1/6
    // - 4/3 + 1/3 - 1/2 = -1.6667.
    EXPECT_NEAR(four[1], -1.666666666666667, 1e-12);
    EXPECT_NEAR(four[2], 1.8020833333333333, 1e-12);
}

TEST(TimeDomainLowpass, ExtrapolatesToDcAsTheReference) {
    // 3 MHz in steps of 2 MHz: two points are added below the first measured one.
    const LowpassSpectrum s = td_extrapolate_to_dc(lossyLine(3000000, 2000000, 101));
    ASSERT_EQ(s.values.size(), 103u);
    EXPECT_EQ(s.addedPoints, 2);
    // The 103 points are spread evenly from 0 Hz to the last measured 203 MHz, so the step is 203
    // MHz / 102 and not the measured 2 MHz. Most values are therefore interpolated between
    // measured ones.
    EXPECT_NEAR(s.stepHz, 1990196.0784313725, 1e-6);
    struct Point {
        size_t k;
        double re, im;
    };
    // Point 0 must be real, as a real signal has no imaginary part at 0 Hz. Its 0.3257 is
    // extrapolated, so it differs from the 0.3 of the formula. Point 102 falls on the last
    // measured frequency and repeats its value.
    for (const Point &p :
         {Point{0, 0.3256813967721496, 0.0}, Point{1, 0.2943052091237567, -0.0750217279193149},
          Point{2, 0.26737589686022173, -0.1465999247716917},
          Point{50, -0.4114285056388007, 0.017174299486136475},
          Point{102, 0.11253577512084573, -0.11319422718045184}}) {
        EXPECT_NEAR(s.values[p.k].real(), p.re, 1e-12) << p.k;
        EXPECT_NEAR(s.values[p.k].imag(), p.im, 1e-12) << p.k;
    }
}

TEST(TimeDomainLowpass, EachWindowMatchesNumPyIrfftAndCumsum) {
    struct Case {
        TDWindow w;
        int peak;
        double h0, hPeakMinus3, hPeak, hPeakPlus5, h400;
        double stepPeakMinus3, stepPeak, stepPeakPlus50, stepEnd;
    };
    // The peak can be placed by hand: 15.16 ns / 30.67 ps per sample is 494.4. The step response
    // ends at 0.32568 for all four windows: the sum of the whole impulse is the spectrum's value
    // at 0 Hz, which each half window weighs with 1.
    const std::vector<Case> cases = {
        {win(TDWindowShape::Hann), 494, -0.0006208339021547102, 0.0021711123281196684,
         0.0021734162205920733, 0.0021693861970529973, 0.0009209534845630907, 0.14101077806000348,
         0.14752950949851298, 0.24843525260929364, 0.3256813967721464},
        {win(TDWindowShape::Kaiser, 6), 494, -0.0006204406145080056, 0.0021645218495153513,
         0.002166731075129152, 0.00216218136987575, 0.0008933750906704491, 0.14096538476183088,
         0.1474641920072634, 0.24765819323775382, 0.3256813967721496},
        {win(TDWindowShape::Rectangular), 493, -0.0011605287565557814, 0.003879455327419768,
         0.003888134695052497, 0.003868524571165483, -0.0001510538702468759, 0.12989599216271608,
         0.1415551288574141, 0.3037073437594672, 0.32568139677214786},
        {win(TDWindowShape::Blackman), 494, -0.0005192500382967227, 0.001858809292930533,
         0.0018603241245738404, 0.0018575900697147595, 0.0009771422828374879, 0.141916986187639,
         0.14749696944969665, 0.23526885349137455, 0.3256813967721499},
    };
    const DatapointList sweep = lossyLine(3000000, 2000000, 101);
    for (const Case &k : cases) {
        // Both modes must give the same impulse and the same step response for one window, so both
        // are held to one set of numbers.
        for (TDMode mode : {TDMode::LowpassImpulse, TDMode::LowpassStep}) {
            TDRProfile p;
            ASSERT_EQ(p.compute(sweep, 0.66, {mode, k.w}), TDRProfile::Status::Computed);
            const std::string what = td_window_key(k.w).toStdString();
            EXPECT_EQ(p.peak, k.peak) << what;
            const double tol = 1e-12;
            EXPECT_NEAR(p.impulse[0], k.h0, tol) << what;
            EXPECT_NEAR(p.impulse[size_t(k.peak - 3)], k.hPeakMinus3, tol) << what;
            EXPECT_NEAR(p.impulse[size_t(k.peak)], k.hPeak, tol) << what;
            EXPECT_NEAR(p.impulse[size_t(k.peak + 5)], k.hPeakPlus5, tol) << what;
            EXPECT_NEAR(p.impulse[400], k.h400, tol) << what;
            // The step response is a running sum, so it gets ten times the tolerance of the single
            // impulse samples.
            EXPECT_NEAR(p.step_response[size_t(k.peak - 3)], k.stepPeakMinus3, 1e-11) << what;
            EXPECT_NEAR(p.step_response[size_t(k.peak)], k.stepPeak, 1e-11) << what;
            EXPECT_NEAR(p.step_response[size_t(k.peak + 50)], k.stepPeakPlus50, 1e-11) << what;
            EXPECT_NEAR(p.step_response[16383], k.stepEnd, 1e-11) << what;
            // About 98.3 ohm. Near this step value the impedance changes some 220 times as fast as
            // the step, so 1e-11 there grows to about 2.2e-9 here and needs the wider limit.
            EXPECT_NEAR(p.step_response_Z[16383], 50 * (1 + k.stepEnd) / (1 - k.stepEnd), 1e-8);
            // The time step of irfft's n = 16384 on the resampled grid.
            EXPECT_NEAR(p.timeStep, 1.0 / (16384 * 1990196.0784313725), 1e-22);
            EXPECT_TRUE(p.lowpassNote.startsWith(QStringLiteral("Extrapolated to 0 Hz from")))
                << p.lowpassNote.toStdString();
        }
    }
}

TEST(TimeDomainBandpass, EachWindowMatchesNumPyIfft) {
    struct Case {
        TDWindow w;
        int peak;
        double td0, tdPeak, tdPeakPlus7, td1000;
    };
    // Bandpass keeps the measured 2 MHz step, so a sample is 30.52 ps and the round trip falls at
    // 496.8, a few samples later than in lowpass. The window alone moves the highest sample
    // between 497 and 498.
    const std::vector<Case> cases = {
        {win(TDWindowShape::Hann), 498, 0.00030549730530788705, 0.0009478548777934426,
         0.0009468013986803745, 3.761005486085348e-06},
        {win(TDWindowShape::Kaiser, 6), 497, 0.0003082208786065043, 0.0009489460652769219,
         0.0009477479186747269, 3.2805056488387175e-06},
    };
    for (const Case &k : cases) {
        TDRProfile p;
        ASSERT_EQ(p.compute(lossyLine(3000000, 2000000, 101), 0.66, {TDMode::BandpassImpulse, k.w}),
                  TDRProfile::Status::Computed);
        EXPECT_EQ(p.peak, k.peak);
        EXPECT_NEAR(p.td[0], k.td0, 1e-15);
        EXPECT_NEAR(p.td[size_t(k.peak)], k.tdPeak, 1e-15);
        EXPECT_NEAR(p.td[size_t(k.peak + 7)], k.tdPeakPlus7, 1e-15);
        EXPECT_NEAR(p.td[1000], k.td1000, 1e-15);
        EXPECT_EQ(p.step_response.size(), size_t(TDRProfile::stepLength));
    }
}

TEST(TimeDomainLowpass, StepOfAShortedAndAnOpenLineSettlesAtMinusOneAndOne) {
    // A lossless line ended in a short (rho -1) or an open (+1), 2 m at VF 0.66, 2 MHz steps
    // from 2 MHz: the step response is about 0 before the end and the end's rho after it.
    for (double rho : {-1.0, 1.0}) {
        DatapointList sweep;
        const double tau = 2 * 2.0 / (0.66 * c);
        // Counting from 1 puts the points on whole multiples of the step, so the measured
        // frequencies already fit a grid that starts at 0 Hz.
        for (int i = 1; i <= 500; ++i) {
            const cd s = rho * std::polar(1.0, -2 * M_PI * 2e6 * i * tau);
            sweep.emplace_back(2000000LL * i, s.real(), s.imag());
        }
        TDRProfile p;
        ASSERT_EQ(p.compute(sweep, 0.66, {TDMode::LowpassStep, win(TDWindowShape::Hann)}),
                  TDRProfile::Status::Computed);
        EXPECT_NEAR(p.length, 2.0, 0.02);
        // With the end near sample 662 these are about samples 529 and 860, far enough from the
        // edge for the step to have settled on both sides.
        const int before = int(0.8 * p.peak), after = int(1.3 * p.peak);
        EXPECT_NEAR(p.step_response[size_t(before)], 0.0, 0.02) << rho;
        EXPECT_NEAR(p.step_response[size_t(after)], rho, 0.02) << rho;
        // The impedance has its pole at a step of 1, and a step slightly above 1 turns it
        // negative, hence the magnitude. Within 0.02 of 1 it is at least 50 x 1.98 / 0.02 = 4950
        // ohm. For the short, -0.98 gives about 0.5 ohm.
        if (rho > 0) // an open reads as an impedance far above 50 ohm
            EXPECT_GT(std::abs(p.step_response_Z[size_t(after)]), 2000.0);
        else
            EXPECT_LT(p.step_response_Z[size_t(after)], 1.0);
    }
}

TEST(TimeDomainLowpass, RefusesSweepsItCannotExtrapolate) {
    struct Case {
        DatapointList sweep;
        const char *cause;
    };
    DatapointList uneven = lossyLine(1000000, 1000000, 50);
    // Moving the second half up by one step leaves a single gap of 2 MHz before point 25, while
    // both halves stay even.
    for (size_t i = 25; i < uneven.size(); ++i)
        uneven[i].freq += 1000000;
    const std::vector<Case> cases = {
        {lossyLine(100000000, 1000000, 101), "starts near 0 Hz"},
        {uneven, "not evenly spaced"},
        {lossyLine(1000000, 1000000, 3), "at least 4 points"},
    };
    for (const Case &k : cases) {
        TDRProfile p;
        // The expected status is read off the cause: only "not evenly spaced" begins with n and
        // expects Uneven, the other two expect NotLowpass. A new row whose cause begins with n
        // would be taken for Uneven as well.
        EXPECT_EQ(p.compute(k.sweep, 0.66, {TDMode::LowpassImpulse, {}}),
                  k.sweep.size() < 3 || k.cause[0] != 'n' ? TDRProfile::Status::NotLowpass
                                                          : TDRProfile::Status::Uneven);
        EXPECT_TRUE(td_lowpass_refusal(k.sweep).contains(QString::fromLatin1(k.cause)))
            << td_lowpass_refusal(k.sweep).toStdString();
        EXPECT_TRUE(p.td.empty());
    }
}

TEST(TimeDomainLowpass, NanInfinityZeroAndJustOverOne) {
    struct Case {
        double re, im;
        TDRProfile::Status status;
    };
    for (const Case &k : {Case{NAN, 0, TDRProfile::Status::NotFinite},
                          Case{INFINITY, 0, TDRProfile::Status::NotFinite},
                          Case{0, 0, TDRProfile::Status::Computed},
                          Case{1.0000001, 0, TDRProfile::Status::Computed}}) {
        // A row that must be refused spoils point 10 alone, so one bad point has to be enough. A
        // row that must be computed sets all 64 points to its value.
        DatapointList sweep = lossyLine(1000000, 1000000, 64);
        for (Datapoint &p : sweep)
            if (k.status == TDRProfile::Status::Computed)
                p.re = k.re, p.im = k.im;
        sweep[10].re = k.re;
        sweep[10].im = k.im;
        for (TDMode mode : {TDMode::LowpassImpulse, TDMode::LowpassStep, TDMode::BandpassImpulse}) {
            TDRProfile p;
            EXPECT_EQ(p.compute(sweep, 0.66, {mode, {}}), k.status);
            // After a refusal the new profile has no samples and the loop does not run; it checks
            // the rows that were computed.
            for (double v : p.step_response)
                ASSERT_TRUE(std::isfinite(v));
        }
    }
}

TEST(TimeGate, KaiserGateKeepsTheNearReflectionAlone) {
    // 0.2 at 0.3 m and 0.5 at 2 m, 1 MHz to 3 GHz in 1001 points, a Kaiser-6 gate 0.6 m wide
    // around the near one; judged over the middle 80 % of the band.
    const DatapointList both = twoReflections(0.2, 0.3, 0.5, 2.0);
    // The same sweep with one reflection set to 0 gives the ideal answer for the near one and,
    // gated by itself, what still leaks through from the far one.
    const DatapointList nearOnly = twoReflections(0.2, 0.3, 0.0, 2.0);
    const DatapointList farOnly = twoReflections(0.0, 0.3, 0.5, 2.0);
    // A centre of 0.3 m and a width of 0.6 m put the edges at 0 and 0.6 m, well before the
    // reflection at 2 m. The velocity factor is 1.0 because twoReflections() works in air.
    const TimeGate gate = TimeGate::fromCentreSpan(
        td_time_of_distance(0.3, 1.0), td_time_of_distance(0.6, 1.0), win(TDWindowShape::Kaiser));
    const GatedResponse g = time_gate_apply(both, gate);
    const GatedResponse leak = time_gate_apply(farOnly, gate);
    ASSERT_TRUE(g.error.isEmpty()) << g.error.toStdString();
    ASSERT_EQ(g.gated.size(), both.size());
    double worstDb = 0, worstDeg = 0, worstLeak = 0;
    // The first and last hundred points are left out of the judgement, since cutting off the band
    // disturbs a gated response most at its ends.
    for (size_t i = 100; i <= 900; ++i) {
        EXPECT_EQ(g.gated[i].freq, both[i].freq);
        const cd got = g.gated[i].z(), want = nearOnly[i].z();
        worstDb = std::max(worstDb, std::abs(20 * std::log10(std::abs(got) / std::abs(want))));
        // The angle of the quotient is the phase error itself; subtracting two angles could jump
        // by 360 degrees where one of them wraps.
        worstDeg = std::max(worstDeg, std::abs(std::arg(got / want)) * 180 / M_PI);
        worstLeak = std::max(worstLeak, std::abs(leak.gated[i].z()));
    }
    EXPECT_LT(worstDb, 0.05);
    EXPECT_LT(worstDeg, 0.5);
    // Measured against the far reflection's own 0.5: -50 dB leaves at most about 0.0016 of it.
    EXPECT_LT(20 * std::log10(worstLeak / 0.5), -50.0);
    std::printf("gate: %.5f dB, %.5f deg, far reflection at %.1f dB\n", worstDb, worstDeg,
                20 * std::log10(worstLeak / 0.5));
}

TEST(TimeGate, RefusesBadGatesAndSweepsNamingTheCause) {
    const DatapointList sweep = twoReflections(0.2, 0.3, 0.5, 2.0);
    const double range = 1.0 / double(sweep[1].freq - sweep[0].freq); // 333 ns
    const TDWindow k = win(TDWindowShape::Kaiser);
    struct Case {
        TimeGate gate;
        DatapointList sweep;
        const char *cause;
    };
    DatapointList nan = sweep, uneven = sweep;
    nan[500].im = NAN;
    // A shift of 1 MHz against a step of 2.999 MHz keeps the frequencies rising, so only the
    // spacing is wrong.
    uneven[700].freq += 1000000;
    // The gate rows use a good sweep and the sweep rows a good gate of 0 to 4 ns, so each refusal
    // has one cause. A stop before the start counts as no width, like a stop equal to it. The
    // widest gate is one range, about 333 ns, and a gate must overlap that range: one that ends
    // before time zero is outside.
    const std::vector<Case> cases = {
        {{2e-9, 2e-9, k}, sweep, "no width"},
        {{5e-9, 1e-9, k}, sweep, "no width"},
        {{0, 1.01 * range, k}, sweep, "wider than"},
        {{range + 1e-9, range + 3e-9, k}, sweep, "outside"},
        {{-5e-9, -1e-9, k}, sweep, "outside"},
        {{NAN, 1e-9, k}, sweep, "not a number"},
        {{0, INFINITY, k}, sweep, "not a number"},
        {{0, 4e-9, k}, nan, "not numbers"},
        {{0, 4e-9, k}, uneven, "not evenly spaced"},
        {{0, 4e-9, k}, DatapointList(sweep.begin(), sweep.begin() + 5), "at least 8"},
    };
    for (const Case &c : cases) {
        const GatedResponse r = time_gate_apply(c.sweep, c.gate);
        // A refusal returns no points, not the sweep as it came in.
        EXPECT_TRUE(r.gated.empty()) << c.cause;
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(c.cause))) << r.error.toStdString();
    }
}

TEST(TimeGate, ZeroAndJustOverOneGateToFiniteValues) {
    for (double v : {0.0, 1.0000001}) {
        // Both reflections are 0, so this supplies just the frequencies, with the imaginary part
        // left at 0.
        DatapointList sweep = twoReflections(0.0, 0.3, 0.0, 2.0);
        for (Datapoint &p : sweep)
            p.re = v;
        // The gate runs from -2 to 2 ns: it may start before time zero as long as it reaches into
        // the range. A value that is the same at all frequencies is a reflection at time zero, in
        // the middle of this gate, so it must come back unchanged.
        const GatedResponse r = time_gate_apply(
            sweep, TimeGate::fromCentreSpan(0.0, 4e-9, win(TDWindowShape::Blackman)));
        ASSERT_TRUE(r.error.isEmpty());
        for (size_t i = 100; i <= 900; ++i) {
            ASSERT_TRUE(r.gated[i].finite());
            EXPECT_NEAR(r.gated[i].re, v, 1e-6);
        }
    }
}
