// SPDX-License-Identifier: GPL-3.0-or-later
// Filter crossings between sweep points against the analytic responses of Butterworth and
// Chebyshev filters: the cutoffs, bandwidth and Q come within 0.5 % of the closed-form values,
// and never farther from them than the first point past each crossing.
#include "core/analysis/FilterAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A low-pass prototype with its -3 dB edge at 1: gain in dB at the normalised frequency x, and
// the x where the gain is `db` below its passband maximum (0 dB).
struct Prototype {
    const char *name;
    std::function<double(double)> gainDb;
    std::function<double(double)> below; // x where gain = -db, db > 0
};

Prototype butterworth(int n) {
    return {"Butterworth",
            [n](double x) { return -10.0 * std::log10(1.0 + std::pow(std::abs(x), 2.0 * n)); },
            [n](double db) { return std::pow(std::pow(10.0, db / 10.0) - 1.0, 0.5 / n); }};
}

Prototype chebyshev(int n, double rippleDb) {
    const double e2 = std::pow(10.0, rippleDb / 10.0) - 1.0;
    return {"Chebyshev",
            [n, e2](double x) {
                const double a = std::abs(x);
                const double t =
                    a <= 1.0 ? std::cos(n * std::acos(a)) : std::cosh(n * std::acosh(a));
                return -10.0 * std::log10(1.0 + e2 * t * t);
            },
            [n, e2](double db) {
                return std::cosh(std::acosh(std::sqrt((std::pow(10.0, db / 10.0) - 1.0) / e2)) / n);
            }};
}

struct Truth {
    double lowerHz = NAN, upperHz = NAN; // the edges (low and high pass: `lowerHz` only)
};

struct Case {
    const char *name;
    FilterKind kind;
    Prototype proto;
    double f0, bw; // cutoff (low, high pass) or centre and prototype bandwidth (bands)
    double startHz, stopHz;
    int points;
    double marker1Hz;
};

// Normalised prototype frequency of a sweep frequency for each kind.
double normalised(const Case &c, double f) {
    switch (c.kind) {
    case FilterKind::LowPass:
        return f / c.f0;
    case FilterKind::HighPass:
        return c.f0 / f;
    case FilterKind::BandPass:
        return (f * f - c.f0 * c.f0) / (f * c.bw);
    case FilterKind::BandStop:
        return f * c.bw / (c.f0 * c.f0 - f * f);
    }
    return 0;
}

// Where the gain is `db` below the passband maximum, solved in closed form.
Truth crossings(const Case &c, double db) {
    const double x = c.proto.below(db);
    const double f0 = c.f0, b = c.bw;
    switch (c.kind) {
    case FilterKind::LowPass:
        return {f0 * x, NAN};
    case FilterKind::HighPass:
        return {f0 / x, NAN};
    case FilterKind::BandPass:
        return {(-x * b + std::sqrt(x * x * b * b + 4 * f0 * f0)) / 2,
                (x * b + std::sqrt(x * x * b * b + 4 * f0 * f0)) / 2};
    case FilterKind::BandStop:
        return {(-b + std::sqrt(b * b + 4 * x * x * f0 * f0)) / (2 * x),
                (b + std::sqrt(b * b + 4 * x * x * f0 * f0)) / (2 * x)};
    }
    return {};
}

DatapointList sweep(const Case &c) {
    DatapointList out;
    for (int i = 0; i < c.points; ++i) {
        const int64_t f =
            int64_t(std::llround(c.startHz + (c.stopHz - c.startHz) * i / (c.points - 1)));
        const double mag = std::pow(10.0, c.proto.gainDb(normalised(c, double(f))) / 20.0);
        out.emplace_back(f, mag, 0.0);
    }
    return out;
}

int indexNear(const DatapointList &s, double hz) {
    int best = 0;
    for (int i = 0; i < int(s.size()); ++i)
        if (std::abs(double(s[size_t(i)].freq) - hz) < std::abs(double(s[size_t(best)].freq) - hz))
            best = i;
    return best;
}

double relative(double got, double want) { return std::abs(got - want) / std::abs(want); }

} // namespace

TEST(FilterCrossing, AnalyticFiltersWithinHalfAPercent) {
    const Case cases[] = {
        {"low pass, 3rd order", FilterKind::LowPass, butterworth(3), 10e6, 0, 1e6, 30e6, 101, 1e6},
        {"low pass, 7th order", FilterKind::LowPass, butterworth(7), 10e6, 0, 1e6, 20e6, 101, 1e6},
        {"low pass, Chebyshev 0.5 dB", FilterKind::LowPass, chebyshev(5, 0.5), 10e6, 0, 1e6, 20e6,
         101, 2e6},
        {"high pass, 4th order", FilterKind::HighPass, butterworth(4), 50e6, 0, 5e6, 150e6, 101,
         150e6},
        {"high pass, Chebyshev 1 dB", FilterKind::HighPass, chebyshev(4, 1.0), 50e6, 0, 10e6, 150e6,
         101, 140e6},
        {"band pass, 3rd order", FilterKind::BandPass, butterworth(3), 100e6, 20e6, 50e6, 150e6,
         101, 100e6},
        {"band pass, narrow 5th order", FilterKind::BandPass, butterworth(5), 100e6, 6e6, 80e6,
         120e6, 101, 100e6},
        {"band pass, Chebyshev 0.1 dB", FilterKind::BandPass, chebyshev(4, 0.1), 100e6, 20e6, 50e6,
         150e6, 201, 100e6},
        {"band stop, 3rd order", FilterKind::BandStop, butterworth(3), 100e6, 20e6, 20e6, 180e6,
         101, 20e6},
        {"band stop, Chebyshev 0.5 dB", FilterKind::BandStop, chebyshev(3, 0.5), 100e6, 30e6, 20e6,
         180e6, 101, 20e6},
    };
    const QStringList markers = {"Marker 1", "Marker 2", "Marker 3"};
    double worst = 0.0, worstNearest = 0.0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DatapointList s = sweep(c);
        const int m1 = indexNear(s, c.marker1Hz);
        const FilterResult r = analyseFilter(c.kind, s, s, m1, markers);
        const FilterResult n = analyseFilter(c.kind, s, s, m1, markers, CrossingRule::NearestPoint);
        ASSERT_TRUE(r.complete) << r.result.toStdString();
        ASSERT_TRUE(n.complete);
        // The truth at the level the analysis measured from (its highest sweep point).
        ASSERT_LE(r.levelDb, 1e-12);
        const Truth t = crossings(c, 3.0 - r.levelDb);
        const Truth t6 = crossings(c, 6.0 - r.levelDb);
        struct Quantity {
            const char *what;
            double between, nearest, truth;
        };
        std::vector<Quantity> q;
        if (c.kind == FilterKind::LowPass || c.kind == FilterKind::HighPass) {
            q.push_back({"cutoff", r.side.cutoffHz, n.side.cutoffHz, t.lowerHz});
            q.push_back({"-6 dB", r.side.point6Hz, n.side.point6Hz, t6.lowerHz});
        } else {
            const double bw = t.upperHz - t.lowerHz, centre = std::sqrt(t.lowerHz * t.upperHz);
            q.push_back({"lower cutoff", r.lower.cutoffHz, n.lower.cutoffHz, t.lowerHz});
            q.push_back({"upper cutoff", r.upper.cutoffHz, n.upper.cutoffHz, t.upperHz});
            q.push_back({"bandwidth", r.bandwidth3Hz, n.bandwidth3Hz, bw});
            q.push_back({"Q", r.q, n.q, centre / bw});
            q.push_back(
                {"-6 dB bandwidth", r.bandwidth6Hz, n.bandwidth6Hz, t6.upperHz - t6.lowerHz});
        }
        for (const Quantity &k : q) {
            const double e = relative(k.between, k.truth), en = relative(k.nearest, k.truth);
            std::printf("%-30s %-16s between points %8.4f %%, nearest point %8.4f %%\n", c.name,
                        k.what, 100 * e, 100 * en);
            EXPECT_LT(e, 0.005) << k.what;
            EXPECT_LE(e, en + 1e-12) << k.what;
            worst = std::max(worst, e);
            worstNearest = std::max(worstNearest, en);
        }
        // Markers stay on sweep points, the one nearest each cutoff.
        for (const MarkerMove &m : r.moves) {
            if (m.marker == 1 || m.marker == 2) {
                EXPECT_TRUE(std::any_of(s.begin(), s.end(),
                                        [&](const Datapoint &p) { return p.freq == m.freqHz; }));
            }
        }
    }
    std::printf("worst: between points %.4f %%, nearest point %.4f %%\n", 100 * worst,
                100 * worstNearest);
}

// A cutoff label between points reads the level itself; the -60 dB point and the roll-off come
// from the crossings too.
TEST(FilterCrossing, LabelsBetweenPoints) {
    const Case c = {"low pass", FilterKind::LowPass, butterworth(5), 10e6, 0, 1e6, 100e6, 101, 1e6};
    const DatapointList s = sweep(c);
    const FilterResult r = analyseFilter(c.kind, s, s, 0, {"Marker 1", "Marker 2", "Marker 3"});
    ASSERT_TRUE(r.complete);
    EXPECT_TRUE(r.side.cutoff.endsWith(" (-3.0 dB)")) << r.side.cutoff.toStdString();
    // 100 dB per decade far down a 5th-order skirt: between the -10 and -20 dB crossings.
    EXPECT_NEAR(r.side.rolloffDbPerDecade, 100.0, 10.0);
    const Truth t60 = crossings(c, 60.0 - r.levelDb);
    EXPECT_LT(relative(r.side.point60Hz, t60.lowerHz), 0.005);
}
