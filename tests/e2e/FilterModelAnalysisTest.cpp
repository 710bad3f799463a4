// SPDX-License-Identifier: GPL-3.0-or-later
// The filter analyses on the simulator's Butterworth models: the cutoffs found lie within one
// grid step of the models' true -3 dB frequencies.
#include "QtPrinters.h"
#include "core/analysis/FilterAnalysis.h"
#include "sim/Dut.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Samples a simulated filter on an evenly spaced grid, runs the filter analysis on the two lists
// and compares where it moves the markers with the exact band edges. sweep() supplies the data,
// nearest() turns a marker frequency into a list index for the analysis, and movedTo() reads the
// answer back. The grid step travels with the data because it is also the tolerance of the
// comparisons.
struct Sweep {
    DatapointList s11, s21;
    double step = 0;
};

Sweep sweep(const Dut &dut, double startHz, double stopHz, int points) {
    Sweep s;
    // Both ends are sampled, so points must be at least 2: 303 points from 1 to 30 MHz make 302
    // steps of about 96 kHz.
    s.step = (stopHz - startHz) / (points - 1);
    for (int i = 0; i < points; ++i) {
        const int64_t f = int64_t(std::llround(startHz + s.step * i));
        // The model is evaluated at the rounded frequency, not the ideal grid position, so each
        // stored value belongs exactly to its whole-hertz frequency.
        const auto a = dut.s11(double(f));
        const auto b = dut.s21(double(f));
        s.s11.emplace_back(f, a.real(), a.imag());
        s.s21.emplace_back(f, b.real(), b.imag());
    }
    return s;
}

int nearest(const DatapointList &list, double freqHz) {
    int best = 0;
    // The strict comparison keeps the lower index on a tie. An empty list also yields 0, so the
    // caller must pass a filled one.
    for (size_t i = 0; i < list.size(); ++i)
        if (std::abs(double(list[i].freq) - freqHz) <
            std::abs(double(list[size_t(best)].freq) - freqHz))
            best = int(i);
    return best;
}

int64_t movedTo(const FilterResult &r, int marker) {
    for (const MarkerMove &m : r.moves)
        if (m.marker == marker)
            return m.freqHz;
    // Markers count from 0 here but from 1 in the message. The failure is non-fatal, and the 0
    // returned then misses the expected frequency as well.
    ADD_FAILURE() << "marker " << marker + 1 << " not moved";
    return 0;
}

// Where a Butterworth band pass or band stop of centre a and bandwidth b is 3 dB down: the
// normalised variable has magnitude 1 there.
std::pair<double, double> bandEdges(double a, double b) {
    // The edges differ by b and their product is a * a: for 145 MHz and 20 MHz they are about
    // 135.34 and 155.34 MHz.
    const double root = std::sqrt(b * b + 4 * a * a);
    return {(root - b) / 2, (root + b) / 2};
}

} // namespace

TEST(FilterModelAnalysis, CutoffsWithinOneStepOfTheButterworthEdges) {
    struct Case {
        const char *dut;
        FilterKind kind;
        double start, stop;
        int points;
        double marker;       // Hz; 0: none
        double lower, upper; // true -3 dB frequencies (0: none)
    };
    const auto [bp1, bp2] = bandEdges(145e6, 20e6);
    const auto [bq1, bq2] = bandEdges(10e6, 2e6);
    const auto [bs1, bs2] = bandEdges(100e6, 10e6);
    const std::vector<Case> cases = {
        {"lowpass:10M,3", FilterKind::LowPass, 1e6, 30e6, 303, 1e6, 10e6, 0},
        {"lowpass:50M,7", FilterKind::LowPass, 1e6, 200e6, 1010, 1e6, 50e6, 0},
        {"highpass:10M,4", FilterKind::HighPass, 1e6, 30e6, 303, 30e6, 10e6, 0},
        {"highpass:100M,2", FilterKind::HighPass, 10e6, 900e6, 505, 900e6, 100e6, 0},
        {"bandpass:145M,20M,5", FilterKind::BandPass, 50e6, 250e6, 303, 145e6, bp1, bp2},
        {"bandpass:10M,2M,3", FilterKind::BandPass, 5e6, 15e6, 101, 10e6, bq1, bq2},
        {"bandstop:100M,10M,3", FilterKind::BandStop, 50e6, 150e6, 303, 0, bs1, bs2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dut);
        QString error;
        const auto dut = Dut::parse(QString::fromLatin1(c.dut), &error);
        ASSERT_TRUE(dut) << error.toStdString();
        const Sweep s = sweep(*dut, c.start, c.stop, c.points);
        // An index of -1 stands for no marker placed, as in the band-stop case.
        const int location = c.marker > 0 ? nearest(s.s11, c.marker) : -1;
        const FilterResult r =
            analyseFilter(c.kind, s.s11, s.s21, location, {"Marker 1", "Marker 2", "Marker 3"});
        EXPECT_TRUE(r.complete) << r.result.toStdString();
        EXPECT_TRUE(
            r.result.startsWith(QStringLiteral("Analysis complete (%1 points)").arg(c.points)));
        EXPECT_NEAR(double(movedTo(r, 1)), c.lower, s.step);
        if (c.upper > 0) {
            EXPECT_NEAR(double(movedTo(r, 2)), c.upper, s.step);
            // For the band filters marker 0 must land on the geometric mean of the edges, which is
            // the model's centre frequency, not on their midpoint.
            EXPECT_NEAR(double(movedTo(r, 0)), std::sqrt(c.lower * c.upper), s.step);
        }
    }
}
