// SPDX-License-Identifier: GPL-3.0-or-later
// Device-under-test models of the simulator, checked against circuit theory.
#include "sim/Dut.h"
#include "core/touchstone/Touchstone.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using C = std::complex<double>;

// Checks the simulated devices against values worked out from circuit theory, hand-made tables and
// a Touchstone file, and checks that malformed specs are refused. The filter and one-port tests
// turn a spec string into a Dut through make(), then compare s11 and s21 at chosen frequencies;
// the others build or parse theirs directly. Since make() has to return a Dut, a refused spec
// records a non-fatal failure with the parser's message and the test carries on with an open
// circuit.
Dut make(const char *dutText) {
    QString error;
    auto dut = Dut::parse(QString::fromLatin1(dutText), &error);
    EXPECT_TRUE(dut.has_value()) << dutText << ": " << error.toStdString();
    return dut ? *dut : *Dut::parse(QStringLiteral("open"), nullptr);
}

// Half the power, |v| = 0.7071, gives -3.0103. A magnitude of zero gives minus infinity, which
// still satisfies an upper limit.
double db(C v) { return 20.0 * std::log10(std::abs(v)); }

TEST(DutTest, FiltersAreLosslessButterworth) {
    struct Case {
        const char *dutText;
        double edge1, edge2; // -3 dB frequencies (edge2 0: only one)
        double pass, stop;   // a frequency in the pass band and one in the stop band
        // Far from its edge an order-n low or high pass falls by 20 * n dB per decade: order 3 at
        // ten times its edge is 60 dB down, so -59 leaves 1 dB of slack.
        double stopDbBelow;  // |S21| at `stop` is below this
    } cases[] = {
        {"lowpass:10M,3", 10e6, 0, 1e6, 100e6, -59.0},
        {"highpass:10M,5", 10e6, 0, 100e6, 1e6, -99.0},
        {"lowpass:1M,1", 1e6, 0, 10e3, 100e6, -39.0},
        // Band edges f1,2 = sqrt(f0^2 + (bw/2)^2) -/+ bw/2, so f1 * f2 = f0^2 and f2 - f1 = bw.
        {"bandpass:100M,20M,4", std::sqrt(1e16 + 1e14) - 10e6, std::sqrt(1e16 + 1e14) + 10e6, 100e6,
         200e6, -40.0},
        {"bandstop:100M,20M,2", std::sqrt(1e16 + 1e14) - 10e6, std::sqrt(1e16 + 1e14) + 10e6, 10e6,
         100e6, -100.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dutText);
        const Dut dut = make(c.dutText);
        for (double f : {1e3, 1e6, 3.3e6, 10e6, 55e6, 100e6, 150e6, 900e6}) {
            // A lossless two-port reflects whatever it does not pass, so the two powers add up to
            // 1 in pass band, slope and stop band alike.
            const double power = std::norm(dut.s11(f)) + std::norm(dut.s21(f));
            EXPECT_NEAR(power, 1.0, 1e-9) << f;
        }
        for (double edge : {c.edge1, c.edge2}) {
            if (edge > 0) {
                EXPECT_NEAR(db(dut.s21(edge)), -3.0103, 1e-3) << edge;
            }
        }
        EXPECT_GT(db(dut.s21(c.pass)), -0.05);
        EXPECT_LT(db(dut.s21(c.stop)), c.stopDbBelow);
    }
}

TEST(DutTest, OnePortModelsMatchCircuitTheory) {
    // At resonance, about 15.9 MHz, the reactances cancel and only R is left, so s11 = (R - 50) /
    // (R + 50): -0.667 for 10 ohms, 0.6 for 200.
    const double f0 = 1.0 / (2 * M_PI * std::sqrt(1e-6 * 100e-12)); // L 1 uH, C 100 pF
    // About 24.7 MHz. The wave travels down the cable and back, half a wavelength in all, which
    // flips the sign of the reflection; twice this frequency restores it.
    const double quarterWave = 0.66 * 299792458.0 / (4 * 2.0);      // 2 m cable, VF 0.66
    struct Case {
        const char *dutText;
        double freq;
        C s11;
    } cases[] = {
        {"series-rlc:10,1u,100p", f0, (10.0 - 50.0) / (10.0 + 50.0)},
        {"parallel-rlc:200,1u,100p", f0, (200.0 - 50.0) / (200.0 + 50.0)},
        {"series-rlc:50,0,0", 1e6, 0.0},
        {"parallel-rlc:0,0,0", 1e6, 1.0}, // nothing connected
        {"cable:2,0.66,open", quarterWave, -1.0},
        {"cable:2,0.66,short", quarterWave, 1.0},
        {"cable:2,0.66,open", 2 * quarterWave, 1.0},
        {"cable:2,0.66,load", 123e6, 0.0},
        {"cable:2,0.66,75", 0.0, 0.2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dutText);
        const Dut dut = make(c.dutText);
        EXPECT_NEAR(std::abs(dut.s11(c.freq) - c.s11), 0.0, 1e-9);
        EXPECT_EQ(dut.s21(c.freq), C(0.0));
    }
}

TEST(DutTest, TablesInterpolateAndHoldTheEnds) {
    // The s11 points come in descending order, yet lookups must go by frequency: 1250 lies a
    // quarter of the way from 1000 to 2000, giving 0.75 + 0.25i.
    const Dut dut = Dut::fromTables({{2000, 0.0, 1.0}, {1000, 1.0, 0.0}}, {{1000, 0.5, 0.5}});
    EXPECT_EQ(dut.s11(1500), C(0.5, 0.5));
    EXPECT_EQ(dut.s11(1250), C(0.75, 0.25));
    EXPECT_EQ(dut.s11(10), C(1.0, 0.0));
    EXPECT_EQ(dut.s11(5000), C(0.0, 1.0));
    EXPECT_EQ(dut.s21(1e9), C(0.5, 0.5));
    EXPECT_EQ(Dut::fromTables({}, {}).s11(1e6), C(0.0));
}

TEST(DutTest, PlaysBackATouchstoneFile) {
    const QString path = QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/ntwk1.s2p");
    Touchstone file(path);
    ASSERT_TRUE(file.load());
    QString error;
    const auto dut = Dut::parse(QStringLiteral("file:") + path, &error);
    ASSERT_TRUE(dut.has_value()) << error.toStdString();
    const Datapoint &p11 = file.s11data()[3], &p21 = file.s21data()[3];
    // The frequency is one of the file's own points, so the stored value must come back exactly,
    // with no interpolation error.
    EXPECT_EQ(dut->s11(double(p11.freq)), p11.z());
    EXPECT_EQ(dut->s21(double(p21.freq)), p21.z());
}

TEST(DutTest, RejectsWrongSpecs) {
    struct Case {
        const char *dutText;
        const char *error; // nullptr: any message
    } cases[] = {
        {"file:/nonexistent/x.s1p",
         "file: cannot read '/nonexistent/x.s1p': No such file or directory"},
        {"foo", nullptr},
        {"atten", nullptr},
        {"atten:x", nullptr},
        {"atten:-3", nullptr},
        {"series-rlc:1,2", nullptr},
        {"lowpass:1M,0", nullptr},
        {"lowpass:1M,2.5", nullptr},
        {"lowpass:0,3", nullptr},
        {"bandpass:100M,0,3", nullptr},
        {"cable:1,0,open", nullptr},
        {"cable:1,0.66,bogus", nullptr},
        {"open:1", nullptr},
    };
    for (const Case &c : cases) {
        // Fresh for each spec, so a message left by an earlier one cannot satisfy the emptiness
        // check.
        QString error;
        EXPECT_FALSE(Dut::parse(QString::fromLatin1(c.dutText), &error).has_value()) << c.dutText;
        EXPECT_FALSE(error.isEmpty()) << c.dutText;
        if (c.error) {
            EXPECT_EQ(error, QString::fromLatin1(c.error));
        }
    }
}

} // namespace
