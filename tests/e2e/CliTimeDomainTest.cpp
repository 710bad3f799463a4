// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli tdr (modes, windows, gating) and deembed, run as a user runs them on synthetic
// lines and fixtures.
#include "ChildRun.h"
#include "CliRun.h"
#include "QtPrinters.h"
#include "core/calibration/FixtureRemoval.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

using cd = std::complex<double>;
// Metres per second. A one-way distance d in air answers after 2d / c, so 0.3 m is 2.0014 ns and 2
// m is 13.343 ns.
constexpr double c = 299792458.0;

// 0.2 at 0.3 m and `far` at 2 m (one way, in air), 1 MHz to 3 GHz in 1001 points.
DatapointList twoReflections(double near, double far) {
    DatapointList list;
    for (int i = 0; i < 1001; ++i) {
        // The step is 2.999 MHz. Rounding to whole hertz comes before the phase is computed, so
        // each value belongs to exactly the frequency stored beside it.
        const int64_t f = 1000000 + int64_t(std::llround(i * (3e9 - 1e6) / 1000.0));
        const double w = 2 * M_PI * double(f);
        // The delays are for the way out and back: 0.6 m for the near reflection and 4 m for the
        // far one. Passing 0 as `far` leaves the near reflection alone, which the gate test uses
        // as its reference.
        const cd s = near * std::polar(1.0, -w * 2 * 0.3 / c) + far * std::polar(1.0, -w * 4 / c);
        list.emplace_back(f, s.real(), s.imag());
    }
    return list;
}

// Multiplies each point by one complex factor and keeps its frequency, so the result lines up with
// the input index by index.
DatapointList scaled(const DatapointList &in, cd factor) {
    DatapointList out;
    for (const Datapoint &p : in) {
        const cd v = p.z() * factor;
        out.emplace_back(p.freq, v.real(), v.imag());
    }
    return out;
}

// Each test gets its own temporary directory, which QTemporaryDir removes with its contents when
// the test object is destroyed.
class CliTimeDomain : public ::testing::Test {
protected:
    // Builds a path only; the file exists once a test or the program has written it.
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliTimeDomain, GateKeepsTheNearReflectionOfS11AndS21) {
    const QString in = file("line.s2p"), out = file("gated.s2p");
    const DatapointList both = twoReflections(0.2, 0.5);
    // S21 is S11 turned by 90 degrees and scaled by 0.9, so a result that copies S11 into S21, or
    // leaves S21 ungated, misses the last check below.
    ASSERT_TRUE(write_s2p(in, both, scaled(both, cd(0, 0.9))));
    // The same gate as distance and as time: a centre of 0.3 m is 2 * 0.3 / c = 2.0014 ns, and a
    // span of 0.6 m is 4.0028 ns. It ends at 0.6 m, well before the far reflection at 2 m.
    for (const char *gate : {"0.3m,0.6m", "2.0014ns,4.0028ns"}) {
        SCOPED_TRACE(gate);
        // The velocity factor has to be 1 because the synthetic line is computed with c; another
        // value would move the gate given in metres away from the reflection.
        const CliRun r = cli({"tdr", in, "--velocity-factor", "1", "--gate", gate, "--gate-window",
                              "kaiser:6", "--output", out});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The second line of the output gives the gate in metres for both spellings: 0.3 m minus
        // and plus half of 0.6 m.
        EXPECT_TRUE(
            r.out.section(QLatin1Char(10), 1, 1).startsWith(QStringLiteral("Gate 0.0 m to 0.6 m")))
            << r.out.toStdString();
        Touchstone t(out);
        ASSERT_TRUE(t.load());
        const DatapointList nearOnly = twoReflections(0.2, 0.0);
        ASSERT_EQ(t.s11data().size(), nearOnly.size());
        ASSERT_EQ(t.s21data().size(), nearOnly.size());
        // The outer 100 points at each end are left out. Gating in time smooths over neighbouring
        // frequencies, and at the band edges these are missing on one side.
        for (size_t i = 100; i <= 900; ++i) {
            const cd want = nearOnly[i].z();
            EXPECT_LT(std::abs(20 * std::log10(std::abs(t.s11data()[i].z() / want))), 0.05);
            EXPECT_LT(std::abs(std::arg(t.s11data()[i].z() / want)) * 180 / M_PI, 0.5);
            // The limit is relative to the near reflection of 0.2, so the error has to stay below
            // 0.00064. The far reflection would add 0.45 to S21 if it got through.
            EXPECT_LT(std::abs(t.s21data()[i].z() - want * cd(0, 0.9)), 0.2 * 0.0032); // -50 dB
        }
    }
}

TEST_F(CliTimeDomain, EachModeAndWindowInJson) {
    const QString in = file("line.s1p");
    ASSERT_TRUE(write_s1p(in, twoReflections(0.2, 0.5)));
    struct Case {
        const char *mode, *window;
        bool lowpass;
    };
    for (const Case &k :
         {Case{"bandpass", "blackman", false}, Case{"lowpass-impulse", "hann", true},
          Case{"lowpass-step", "kaiser:6", true}, Case{"bandpass", "rect", false}}) {
        SCOPED_TRACE(k.mode);
        const CliRun r = cli({"tdr", in, "--velocity-factor", "1", "--mode", k.mode, "--window",
                              k.window, "--json"});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o["mode"].toString(), QString::fromLatin1(k.mode));
        EXPECT_EQ(o["window"].toString(), QString::fromLatin1(k.window));
        // The strongest reflection is the far one, 2 m away.
        EXPECT_NEAR(o["length_m"].toDouble(), 2.0, 0.01);
        // 4 / c is 13.343 ns, the round trip to 2 m; the tolerance of 0.03 ns is about 4.5 mm one
        // way.
        EXPECT_NEAR(o["peak_time_s"].toDouble(), 4 / c, 0.03e-9);
        EXPECT_EQ(o.contains("lowpass_note"), k.lowpass);
        if (k.lowpass) {
            // The sweep starts at 1 MHz, while a lowpass transform needs a value at 0 Hz, so the
            // program must say that it extrapolated. The bandpass cases must not carry the note.
            EXPECT_TRUE(o["lowpass_note"].toString().startsWith("Extrapolated to 0 Hz from 1MHz"));
            // The step settles at 0.2 + 0.5 after both reflections.
            EXPECT_NEAR(o["rho"].toObject()["maximum"].toDouble(), 0.7, 0.02);
        }
    }
}

// Every refusal needs three things: the right exit code, the cause in the error text and no output
// file.
TEST_F(CliTimeDomain, RefusesBadGatesModesAndSweepsNamingTheCause) {
    const QString in = file("line.s1p"), high = file("high.s1p"), out = file("g.s1p");
    ASSERT_TRUE(write_s1p(in, twoReflections(0.2, 0.5)));
    // The same sweep moved up by 100 MHz, so it starts at 101 MHz, too far from 0 Hz for the
    // lowpass step.
    DatapointList shifted = twoReflections(0.2, 0.5);
    for (Datapoint &p : shifted)
        p.freq += 100000000;
    ASSERT_TRUE(write_s1p(high, shifted));
    struct Case {
        QStringList args;
        int code;
        const char *cause;
    };
    // Exit code 2 goes with command lines that are malformed or incomplete, 1 with well-formed
    // requests that cannot be carried out. The 333.444 ns is the time range of the sweep, one over
    // its 2.999 MHz step; a 400 ns span exceeds it, and a gate centred on 500 ns lies beyond it.
    const std::vector<Case> cases = {
        {{"tdr", in, "--gate", "2ns,0ns", "--output", out}, 1, "the gate has no width"},
        {{"tdr", in, "--gate", "2ns,400ns", "--output", out}, 1, "is wider than the 333.444 ns"},
        {{"tdr", in, "--gate", "500ns,2ns", "--output", out}, 1, "lies outside"},
        {{"tdr", in, "--gate", "2ns,1m", "--output", out}, 2, "both be distances or both"},
        {{"tdr", in, "--gate", "2ns", "--output", out}, 2, "CENTRE,SPAN"},
        {{"tdr", in, "--gate", "nanm,1m", "--output", out}, 2, "needs a unit"},
        {{"tdr", in, "--gate", "2ns,1ns"}, 2, "--output"},
        {{"tdr", in, "--output", out}, 2, "--output needs --gate"},
        {{"tdr", in, "--window", "kaiser:-3"}, 2, "beta must be a number"},
        {{"tdr", in, "--mode", "lowpass"}, 2, "--mode must be"},
        {{"tdr", high, "--mode", "lowpass-step"}, 1, "starts near 0 Hz"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        // Removed before each run so that the check at the end of the loop speaks for this case
        // alone.
        QFile::remove(out);
        const CliRun r = cli(k.args);
        EXPECT_EQ(r.code, k.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(k.cause))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)); // nothing written
    }
}

namespace {
// A synthetic fixture: a short lossy 40 ohm line with a shunt capacitance (S-parameters from
// its ABCD matrix).
TwoPort fixtureAt(double f, double metres) {
    // Loss and phase of the whole line. The loss is 0.02 neper at 1 GHz and grows with the root of
    // the frequency, whatever the length; the phase follows the length at 0.7 c, about 1.2 rad for
    // 0.04 m at 1 GHz.
    const cd gl = cd(0.02 * std::sqrt(f / 1e9), 2 * M_PI * f * metres / (0.7 * c));
    const cd a = std::cosh(gl), b = 40.0 * std::sinh(gl), cc = std::sinh(gl) / 40.0;
    const cd y = cd(0, 2 * M_PI * f * 0.3e-12);
    // The matrix of the line times that of the shunt capacitance, which therefore sits at port 2.
    // This makes the fixture asymmetric, so one put in the wrong way round gives a different
    // result.
    const cd A = a + b * y, B = b, C = cc + a * y, D = a;
    const cd den = A + B / 50.0 + C * 50.0 + D;
    // Conversion to S-parameters at 50 ohm, in the order S11, S21, S12, S22.
    return {(A + B / 50.0 - C * 50.0 - D) / den, 2.0 / den, 2.0 * (A * D - B * C) / den,
            (-A + B / 50.0 - C * 50.0 + D) / den};
}
// S21 and S12 differ strongly, as do S11 and S22, so parameters that change places cannot pass
// unnoticed.
TwoPort deviceAt(double f) {
    const double x = f / 1e9;
    return {cd(0.3 * std::cos(3 * x), -0.2 * std::sin(2 * x)),
            cd(0.7 * std::cos(x), -0.6 * std::sin(x)), cd(0.05, 0.02 * x),
            cd(-0.1 + 0.05 * x, 0.3 * std::cos(x))};
}
// Four lists kept in step: `add` appends one point to each, so an index means the same frequency
// in all of them.
struct Four {
    DatapointList s11, s21, s12, s22;
    void add(int64_t f, const TwoPort &v) {
        s11.emplace_back(f, v.s11.real(), v.s11.imag());
        s21.emplace_back(f, v.s21.real(), v.s21.imag());
        s12.emplace_back(f, v.s12.real(), v.s12.imag());
        s22.emplace_back(f, v.s22.real(), v.s22.imag());
    }
    bool write(const QString &path) const { return write_s2p(path, s11, s21, s12, s22); }
};
} // namespace

TEST_F(CliTimeDomain, DeembedsADeviceFromTwoFixtures) {
    Four f1, f2, measured, analyser;
    // 301 points from 1 MHz to 3.001 GHz. The sweep below runs from 5 MHz to 2.995 GHz and so
    // stays inside the fixtures.
    for (int i = 0; i <= 300; ++i) // fixtures on a coarser grid than the measurement
        f1.add(1000000 + 10000000LL * i, fixtureAt(1e6 + 1e7 * i, 0.04)),
            f2.add(1000000 + 10000000LL * i, fixtureAt(1e6 + 1e7 * i, 0.02));
    QString error;
    std::vector<int64_t> freq1;
    std::vector<TwoPort> v1, v2;
    // Both fixtures were filled on the same frequencies, so one frequency list serves for both.
    for (size_t i = 0; i < f1.s11.size(); ++i) {
        freq1.push_back(f1.s11[i].freq);
        v1.push_back({f1.s11[i].z(), f1.s21[i].z(), f1.s12[i].z(), f1.s22[i].z()});
        v2.push_back({f2.s11[i].z(), f2.s21[i].z(), f2.s12[i].z(), f2.s22[i].z()});
    }
    const auto fx1 = Fixture::fromValues("f1", freq1, v1, &error);
    const auto fx2 = Fixture::fromValues("f2", freq1, v2, &error);
    ASSERT_TRUE(fx1 && fx2);
    std::vector<int64_t> sweep;
    for (int i = 0; i < 1001; ++i)
        sweep.push_back(5000000 + 2990000LL * i);
    for (int64_t f : sweep) {
        // Signal order matters: fixture 1, device, fixture 2. The fixtures come from `at`, not
        // from `fixtureAt`, because the sweep falls between their points; the exact formula would
        // add the interpolation error to the result, and the limit of 1e-9 leaves no room for it.
        measured.add(f, cascade(cascade(fx1->at(f), deviceAt(double(f))), fx2->at(f)));
        const TwoPort a = cascade(fx1->at(f), deviceAt(double(f)));
        analyser.add(f, {a.s11, a.s21, 0.0, 0.0});
    }
    const QString p1 = file("f1.s2p"), p2 = file("f2.s2p"), in = file("m.s2p"),
                  an = file("analyser.s2p"), out = file("d.s2p");
    ASSERT_TRUE(f1.write(p1) && f2.write(p2) && measured.write(in) && analyser.write(an));

    const CliRun r = cli({"deembed", in, "--port1", p1, "--port2", p2, "--output", out, "--json"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(r.out.toUtf8()).object()["full_two_port"].toBool());
    Touchstone t(out);
    ASSERT_TRUE(t.load());
    ASSERT_EQ(t.s11data().size(), sweep.size());
    // Largest absolute error over all frequencies and parameters, taken on the complex values so
    // that phase errors count too.
    double worst = 0;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const TwoPort d = deviceAt(double(sweep[i]));
        worst = std::max(
            {worst, std::abs(t.s11data()[i].z() - d.s11), std::abs(t.s21data()[i].z() - d.s21),
             std::abs(t.s12data()[i].z() - d.s12), std::abs(t.s22data()[i].z() - d.s22)});
    }
    EXPECT_LT(worst, 1e-9);

    // The analyser's own S2P (S12 and S22 zero): port 1 only, S11 and S21 of the device.
    const CliRun a = cli({"deembed", an, "--port1", p1, "--output", out});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    Touchstone ta(out);
    ASSERT_TRUE(ta.load());
    worst = 0;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const TwoPort d = deviceAt(double(sweep[i]));
        worst = std::max(
            {worst, std::abs(ta.s11data()[i].z() - d.s11), std::abs(ta.s21data()[i].z() - d.s21)});
    }
    EXPECT_LT(worst, 1e-9);
    // Removing a fixture at port 2 needs S12 and S22, which are zero in this file, so the request
    // is refused.
    const CliRun refused = cli({"deembed", an, "--port2", p2, "--output", out});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("full two-port data")) << refused.err.toStdString();
}

TEST_F(CliTimeDomain, DeembedRefusesBadFixturesNamingTheCause) {
    const QString in = file("m.s1p"), out = file("d.s1p");
    ASSERT_TRUE(write_s1p(in, twoReflections(0.2, 0.5)));
    // Uses EXPECT because the ASSERT macros return without a value and cannot stand in a lambda
    // that returns the path.
    const auto write = [this](const char *name, const char *text) {
        const QString path = file(name);
        EXPECT_TRUE(write_touchstone(path, text));
        return path;
    };
    struct Case {
        QString fixture;
        const char *cause;
    };
    // The columns after the frequency are S11, S21, S12 and S22 as real and imaginary pairs. All
    // files but short.s2p span the sweep, so their range is not the cause. The zero and the nan
    // stand at 4 GHz, above the sweep's 3 GHz end, so the whole fixture must be checked and not
    // just the part in use.
    const std::vector<Case> cases = {
        {write("one.s1p", "# Hz S RI R 50\n1000000 0.1 0\n4000000000 0.1 0\n"), "one port only"},
        {write("zero.s2p", "# Hz S RI R 50\n1000000 0 0 0.9 0 0.9 0 0 0\n"
                           "4000000000 0 0 0 0 0.9 0 0 0\n"),
         "S21 is 0 at 4GHz"},
        {write("nan.s2p", "# Hz S RI R 50\n1000000 0 0 0.9 0 0.9 0 0 0\n"
                          "4000000000 nan 0 0.9 0 0.9 0 0 0\n"),
         "not a number"},
        {write("r75.s2p", "# Hz S RI R 75\n1000000 0 0 0.9 0 0.9 0 0 0\n"
                          "4000000000 0 0 0.9 0 0.9 0 0 0\n"),
         "75 ohm"},
        {write("short.s2p", "# Hz S RI R 50\n10000000 0 0 0.9 0 0.9 0 0 0\n"
                            "2000000000 0 0 0.9 0 0.9 0 0 0\n"),
         "The sweep (1MHz to 3GHz) reaches outside the frequencies of fixture short.s2p (10MHz to "
         "2GHz)"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.cause);
        const CliRun r = cli({"deembed", in, "--port1", k.fixture, "--output", out});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(k.cause))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    // With no fixture named at all the command line itself is incomplete, hence 2 instead of 1.
    EXPECT_EQ(cli({"deembed", in, "--output", out}).code, 2);
}
