// SPDX-License-Identifier: GPL-3.0-or-later
// The time-domain view says when its peak is no cable's end: against the simulator's models of
// the devices people sweep, a cable's open or short end is one clear reflection, while a match,
// a line through to one and a filter are not, whatever length their strongest echo reads.
#include "core/analysis/TDRProfile.h"
#include "sim/Dut.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

DatapointList sweep(const Dut &dut, double startHz, double stopHz, int points) {
    DatapointList s11;
    unsigned seed = 7;
    for (int i = 0; i < points; ++i) {
        const double f = startHz + i * (stopHz - startHz) / (points - 1);
        // A little noise, as a measurement has: a match reads near 0, never exactly.
        seed = seed * 1103515245u + 12345u;
        const double re = double((seed >> 8) % 1000) / 1000.0 - 0.5;
        seed = seed * 1103515245u + 12345u;
        const double im = double((seed >> 8) % 1000) / 1000.0 - 0.5;
        const std::complex<double> v = dut.s11(f) + 0.01 * std::complex<double>(re, im);
        s11.emplace_back(int64_t(f), v.real(), v.imag());
    }
    return s11;
}

TEST(TdrReflection, OnlyACablesEndIsAClearReflection) {
    struct Case {
        const char *dut;
        double startHz, stopHz;
        int points;
        bool clear;
    };
    const Case cases[] = {
        {"cable:12,0.66,open", 1e6, 500e6, 1010, true},
        {"cable:12,0.66,short", 50e6, 150e6, 101, true},
        {"cable:3,0.66,open", 50e6, 150e6, 303, true},
        {"series-rlc:25,0,0", 1e6, 500e6, 1010, true}, // a third of a full reflection
        {"load", 1e6, 500e6, 1010, false},
        {"cable:12,0.66,load", 50e6, 150e6, 101, false},
        {"thru", 50e6, 150e6, 303, false},
        {"bandpass:100M,20M,3", 50e6, 150e6, 101, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dut);
        QString error;
        const std::optional<Dut> dut = Dut::parse(QString::fromLatin1(c.dut), &error);
        ASSERT_TRUE(dut.has_value()) << error.toStdString();
        TDRProfile profile;
        ASSERT_EQ(profile.compute(sweep(*dut, c.startHz, c.stopHz, c.points), 0.66),
                  TDRProfile::Status::Computed);
        EXPECT_EQ(profile.clearReflection, c.clear)
            << "peak " << profile.peakReflection << " at " << profile.length << " m";
    }
}

// An exact zero everywhere, and a reflection just over 1: neither breaks the judgement.
TEST(TdrReflection, EdgeValues) {
    struct Case {
        const char *name;
        double re;
        bool clear;
    };
    for (const Case c : {Case{"zero", 0.0, false}, Case{"just over one", 1.0000001, true}}) {
        SCOPED_TRACE(c.name);
        DatapointList s11;
        for (int i = 0; i < 101; ++i)
            s11.emplace_back(1000000 + i * 1000000, c.re, 0.0);
        TDRProfile profile;
        ASSERT_EQ(profile.compute(s11, 0.66), TDRProfile::Status::Computed);
        EXPECT_EQ(profile.clearReflection, c.clear);
        EXPECT_TRUE(std::isfinite(profile.peakReflection));
    }
}

} // namespace
