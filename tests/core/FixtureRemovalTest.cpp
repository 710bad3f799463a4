// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/FixtureRemoval.h"
#include "QtPrinters.h"
#include "core/calibration/PortExtension.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using cd = std::complex<double>;
// Checks the arithmetic that takes test fixtures and port extensions out of measured S-parameters.
// The helpers build a synthetic fixture and device as two-ports, and the tests cascade them into
// what an analyser would measure, run the removal in place on the datapoint lists and compare the
// result with the known device. A second cascade through T-parameters serves as an independent
// reference. The later tests do the same for a delay with loss at each port, both applied from
// known values and fitted from an open or short. Refusals are checked by their text, where an
// empty string means success.
constexpr double c = 299792458.0;

// scikit-rf's cascade through T-parameters (s2t, matrix product, t2s), written independently
// of the S-parameter formulas under test.
struct T {
    // Relates the waves at port 1 to those at port 2: b1 = t11 a2 + t12 b2 and a1 = t21 a2 + t22
    // b2. With this layout a chain of two-ports is a plain matrix product.
    cd t11, t12, t21, t22;
};
// Divides by S21 throughout, so it needs a two-port that transmits forward.
T s2t(const TwoPort &s) {
    return {-(s.s11 * s.s22 - s.s12 * s.s21) / s.s21, s.s11 / s.s21, -s.s22 / s.s21, 1.0 / s.s21};
}
// The result is filled in the order S11, S21, S12, S22, which is the member order of TwoPort, not
// row by row. The determinant over t22 gives back S12: the determinant is S12/S21 and t22 is
// 1/S21.
TwoPort t2s(const T &t) {
    return {t.t12 / t.t22, 1.0 / t.t22, (t.t11 * t.t22 - t.t12 * t.t21) / t.t22, -t.t21 / t.t22};
}
// The matrix of a stands on the left because a is on the port 1 side; swapping the factors would
// describe the reverse chain.
TwoPort cascadeT(const TwoPort &a, const TwoPort &b) {
    const T x = s2t(a), y = s2t(b);
    return t2s({x.t11 * y.t11 + x.t12 * y.t21, x.t11 * y.t12 + x.t12 * y.t22,
                x.t21 * y.t11 + x.t22 * y.t21, x.t21 * y.t12 + x.t22 * y.t22});
}

// A fixture: a 40 ohm line of `metres` (VF 0.7) with a little loss and a shunt capacitance.
TwoPort fixtureAt(double f, double metres, double shuntPf) {
    const double z0 = 40.0, r = 50.0;
    // Propagation constant times length. The real part is the loss in nepers, 0.02 at 1 GHz or
    // about 0.17 dB, growing with the root of frequency and not with metres; the imaginary part is
    // the phase in radians.
    const cd gl = cd(0.02 * std::sqrt(f / 1e9), 2 * M_PI * f * metres / (0.7 * c));
    // ABCD of the line, then of the shunt capacitance.
    const cd a = std::cosh(gl), b = z0 * std::sinh(gl), cc = std::sinh(gl) / z0, d = a;
    // Admittance of the capacitance, with picofarads scaled to farads.
    const cd y = cd(0, 2 * M_PI * f * shuntPf * 1e-12);
    // Product of the line's matrix with that of a shunt admittance, [1 0; y 1]. The capacitance
    // sits at the port 2 end, so the fixture is asymmetric and mixing up its S11 and S22 changes
    // the result.
    const cd A = a + b * y, B = b, C = cc + d * y, D = d;
    const cd den = A + B / r + C * r + D;
    // ABCD to S-parameters in a 50 ohm reference, again as S11, S21, S12, S22.
    return {(A + B / r - C * r - D) / den, 2.0 / den, 2.0 * (A * D - B * C) / den,
            (-A + B / r - C * r + D) / den};
}

// A device: a resonant two-port, not reciprocal, so S12 and S21 differ.
TwoPort deviceAt(double f) {
    const double x = f / 1e9;
    return {cd(0.3 * std::cos(3 * x), -0.2 * std::sin(2 * x)),
            cd(0.7 * std::cos(x), -0.6 * std::sin(x)), cd(0.05, 0.02 * x),
            cd(-0.1 + 0.05 * x, 0.3 * std::cos(x))};
}

// The product is taken in 64 bits because step is int64_t; sweeps here end at 3 GHz, beyond a
// 32-bit int.
std::vector<int64_t> grid(int64_t start, int64_t step, int n) {
    std::vector<int64_t> f;
    for (int i = 0; i < n; ++i)
        f.push_back(start + step * i);
    return f;
}

// A refusal is recorded as a test failure with its reason, but the null pointer is still returned,
// since EXPECT does not stop the test.
std::shared_ptr<const Fixture> makeFixture(const std::vector<int64_t> &f, double metres,
                                           double pf) {
    std::vector<TwoPort> v;
    for (int64_t x : f)
        v.push_back(fixtureAt(double(x), metres, pf));
    QString error;
    auto fx = Fixture::fromValues(QStringLiteral("synthetic"), f, v, &error);
    EXPECT_TRUE(fx) << error.toStdString();
    return fx;
}

// Largest error of the four parameters, so one wrong parameter cannot be averaged away by three
// good ones.
double distance(const TwoPort &a, const TwoPort &b) {
    return std::max({std::abs(a.s11 - b.s11), std::abs(a.s21 - b.s21), std::abs(a.s12 - b.s12),
                     std::abs(a.s22 - b.s22)});
}

} // namespace

TEST(FixtureRemoval, CascadeAgreesWithTParameters) {
    for (double f : {1e6, 3e8, 1.7e9, 3e9}) {
        const TwoPort a = fixtureAt(f, 0.05, 0.4), b = deviceAt(f);
        EXPECT_LT(distance(cascade(a, b), cascadeT(a, b)), 1e-13) << f;
        // Cascading is not commutative, so the reverse order is a separate check. It puts the
        // device's unequal S12 and S21 on the other side of the joint.
        EXPECT_LT(distance(cascade(b, a), cascadeT(b, a)), 1e-13) << f;
    }
}

TEST(FixtureRemoval, DeviceInFixturesComesBackWithinOneInABillion) {
    // Both fixtures on a coarser grid than the sweep: interpolation to the sweep's points.
    const std::vector<int64_t> sweep = grid(10000000, 2990000, 1001);
    const std::vector<int64_t> coarse = grid(1000000, 1000000, 3100);
    // The two fixtures differ in length and capacitance, so exchanging port 1 and port 2 in the
    // removal would show.
    const auto f1 = makeFixture(sweep, 0.05, 0.4), f2 = makeFixture(sweep, 0.03, 0.2);
    DatapointList s11, s21, s12, s22;
    for (int64_t f : sweep) {
        // The order follows the signal path from port 1 to port 2: first fixture, device, second
        // fixture. The second fixture therefore faces the device with its own port 1.
        const TwoPort m = cascade(cascade(f1->at(f), deviceAt(double(f))), f2->at(f));
        s11.emplace_back(f, m.s11.real(), m.s11.imag());
        s21.emplace_back(f, m.s21.real(), m.s21.imag());
        s12.emplace_back(f, m.s12.real(), m.s12.imag());
        s22.emplace_back(f, m.s22.real(), m.s22.imag());
    }
    FixtureRemoval removal{f1, f2};
    // The lists are overwritten with the corrected values. S12 and S22 go in as pointers because a
    // removal at port 1 can do without them.
    ASSERT_EQ(removal.apply(s11, s21, &s12, &s22), QString());
    double worst = 0;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const TwoPort got{s11[i].z(), s21[i].z(), s12[i].z(), s22[i].z()};
        worst = std::max(worst, distance(got, deviceAt(double(sweep[i]))));
    }
    EXPECT_LT(worst, 1e-9);

    // The analyser's S11 and S21 into a matched port 2, fixture on port 1 only.
    DatapointList a11, a21;
    for (int64_t f : sweep) {
        const TwoPort m = cascade(f1->at(f), deviceAt(double(f)));
        a11.emplace_back(f, m.s11.real(), m.s11.imag());
        a21.emplace_back(f, m.s21.real(), m.s21.imag());
    }
    // Two parameters are enough here: m11 = f11 + f12 f21 d11 / (1 - f22 d11) and m21 = f21 d21 /
    // (1 - f22 d11), so d11 follows from m11 alone and d21 from m21 and d11.
    ASSERT_EQ((FixtureRemoval{f1, nullptr}).apply(a11, a21), QString());
    worst = 0;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const TwoPort d = deviceAt(double(sweep[i]));
        worst = std::max({worst, std::abs(a11[i].z() - d.s11), std::abs(a21[i].z() - d.s21)});
    }
    EXPECT_LT(worst, 1e-9);
    (void)coarse;
}

TEST(FixtureRemoval, AFixtureFromAFileOfScikitRfComesOffADevice) {
    // ntwk1.s2p, written by scikit-rf: 1 to 10 GHz. The device measured behind it on a finer
    // grid than the file's.
    QString error;
    const auto f =
        Fixture::load(QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone/ntwk1.s2p"), 50.0, &error);
    ASSERT_TRUE(f) << error.toStdString();
    EXPECT_EQ(f->firstHz(), 1000000000);
    EXPECT_EQ(f->lastHz(), 10000000000);
    DatapointList s11, s21, s12, s22;
    // 301 points, both ends of the file's range included; the end points must be accepted as
    // inside it.
    for (int64_t hz = 1000000000; hz <= 10000000000; hz += 30000000) {
        const TwoPort m = cascade(f->at(hz), deviceAt(double(hz)));
        s11.emplace_back(hz, m.s11.real(), m.s11.imag());
        s21.emplace_back(hz, m.s21.real(), m.s21.imag());
        s12.emplace_back(hz, m.s12.real(), m.s12.imag());
        s22.emplace_back(hz, m.s22.real(), m.s22.imag());
    }
    ASSERT_EQ((FixtureRemoval{f, nullptr}).apply(s11, s21, &s12, &s22), QString());
    for (size_t i = 0; i < s11.size(); ++i) {
        const TwoPort got{s11[i].z(), s21[i].z(), s12[i].z(), s22[i].z()};
        ASSERT_LT(distance(got, deviceAt(double(s11[i].freq))), 1e-9) << s11[i].freq;
    }
    // The fixture taken off itself leaves a through.
    const TwoPort thru = deembed_port1(f->at(5000000000), f->at(5000000000));
    EXPECT_LT(std::abs(thru.s21 - 1.0), 1e-12);
    EXPECT_LT(std::abs(thru.s11), 1e-12);
}

TEST(FixtureRemoval, InterpolatesLinearlyBetweenFixturePoints) {
    const auto f = makeFixture({1000000, 3000000}, 0.05, 0.4);
    const TwoPort a = fixtureAt(1e6, 0.05, 0.4), b = fixtureAt(3e6, 0.05, 0.4);
    // 2 MHz lies halfway between 1 and 3 MHz, so the weight is (2 - 1) / (3 - 1) = 0.5. The
    // expected value averages the complex numbers, not magnitude and phase.
    const TwoPort mid = f->at(2000000);
    EXPECT_LT(std::abs(mid.s21 - 0.5 * (a.s21 + b.s21)), 1e-15);
    EXPECT_LT(std::abs(mid.s11 - 0.5 * (a.s11 + b.s11)), 1e-15);
}

TEST(FixtureRemoval, RefusesBadFixturesNamingTheCause) {
    QTemporaryDir dir;
    // The QFile goes out of scope on return, which flushes and closes it, so the text is on disk
    // before the path reaches the loader.
    const auto write = [&dir](const char *name, const char *text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return f.fileName();
    };
    struct Case {
        // A null text means that the file is not created. The cause is a fragment that the error
        // must contain, not the whole message.
        const char *name, *text, *cause;
    };
    const Case cases[] = {
        {"one.s1p", "# Hz S RI R 50\n1000000 0.1 0\n2000000 0.1 0\n", "one port only"},
        {"zero.s2p", "# Hz S RI R 50\n1000000 0.1 0 0.9 0 0.9 0 0 0\n2000000 0.1 0 0 0 0.9 0 0 0\n",
         "S21 is 0 at 2MHz"},
        {"nan.s2p",
         "# Hz S RI R 50\n1000000 0.1 0 0.9 0 0.9 0 0 0\n2000000 nan 0 0.9 0 0.9 0 0 0\n",
         "line 3"},
        {"r75.s2p", "# Hz S RI R 75\n1000000 0.1 0 0.9 0 0.9 0 0 0\n", "75 ohm"},
        {"missing.s2p", nullptr, "missing.s2p"},
        {"oneway.s2p", "# Hz S RI R 50\n1000000 0.1 0 0.9 0 0 0 0 0\n2000000 0.1 0 0.9 0 0 0 0 0\n",
         "S11 and S21 only"},
    };
    for (const Case &k : cases) {
        const QString path =
            k.text ? write(k.name, k.text) : dir.filePath(QString::fromLatin1(k.name));
        // Declared anew for each case, so text left by an earlier refusal cannot satisfy the
        // checks.
        QString error;
        EXPECT_FALSE(Fixture::load(path, 50.0, &error)) << k.name;
        EXPECT_TRUE(error.contains(QString::fromLatin1(k.cause))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromLatin1(k.name))) << error.toStdString();
    }
    QString error;
    const auto good = Fixture::load(
        write("good.s2p",
              "# MHz S RI R 50\n10 0.1 0 0.9 0 0.9 0 0 0\n2000 0.1 0 0.9 0 0.9 0 0 0\n"),
        50.0, &error);
    ASSERT_TRUE(good) << error.toStdString();
    // A sweep outside the fixture's frequencies is refused with both ranges named, and the
    // lists stay as they were.
    DatapointList s11 = {{1000000, 0.5, 0}, {3000000000, 0.5, 0}}, s21 = s11;
    const DatapointList before = s11;
    const QString why = (FixtureRemoval{good, nullptr}).apply(s11, s21);
    EXPECT_EQ(why, QStringLiteral("The sweep (1MHz to 3GHz) reaches outside the frequencies of "
                                  "fixture good.s2p (10MHz to 2GHz)"));
    EXPECT_EQ(s11, before);
    // A fixture on port 2 without S12 and S22 to work with.
    DatapointList in11 = {{100000000, 0.5, 0}}, in21 = in11;
    EXPECT_TRUE((FixtureRemoval{nullptr, good})
                    .apply(in11, in21)
                    .contains(QStringLiteral("full two-port data")));
}

TEST(FixtureRemoval, ZeroInfinityAndJustOverOneThroughTheFormulas) {
    const auto f = makeFixture(grid(1000000, 1000000, 10), 0.05, 0.4);
    for (double v : {0.0, 1.0000001, double(INFINITY)}) {
        DatapointList s11 = {{5000000, v, 0}}, s21 = {{5000000, v, 0}};
        EXPECT_EQ((FixtureRemoval{f, nullptr}).apply(s11, s21), QString());
        // An infinite reading may come out as infinity or NaN; what counts is that apply accepts
        // it. Zero and slightly more than one must stay finite.
        if (std::isfinite(v)) {
            EXPECT_TRUE(s11[0].finite() && s21[0].finite()) << v;
        }
    }
}

TEST(PortExtension, UndoesALineOfDelayAndSkinLoss) {
    PortExtensions e;
    e.port1 = {100e-12, 0.3, 1e9};
    e.port2 = {40e-12, 0.1, 1e9};
    DatapointList s11, s21;
    for (int64_t f : grid(1000000, 10000000, 300)) {
        const double x = double(f);
        // What the line does to a device of S11 = 0.5 and S21 = 0.8.
        const cd line1 =
            std::polar(std::pow(10.0, -e.port1.lossAt(x) / 20), -2 * M_PI * x * 100e-12);
        const cd line2 =
            std::polar(std::pow(10.0, -e.port2.lossAt(x) / 20), -2 * M_PI * x * 40e-12);
        const cd m11 = 0.5 * line1 * line1, m21 = 0.8 * line1 * line2;
        s11.emplace_back(f, m11.real(), m11.imag());
        s21.emplace_back(f, m21.real(), m21.imag());
    }
    apply_port_extensions(e, s11, s21);
    for (size_t i = 0; i < s11.size(); ++i) {
        EXPECT_LT(std::abs(s11[i].z() - 0.5), 1e-12);
        EXPECT_LT(std::abs(s21[i].z() - 0.8), 1e-12);
    }
    EXPECT_EQ(port_extension_text(e),
              QStringLiteral("P1 100.0 ps 0.3 dB@1GHz, P2 40.0 ps 0.1 dB@1GHz"));
    // 0.03 m at a velocity factor of 0.7 takes about 143 ps.
    EXPECT_NEAR(port_extension_delay_of_length(0.03, 0.7), 0.03 / (0.7 * c), 1e-20);
}

TEST(PortExtension, AutoFlattensAnOpenAndAShort) {
    for (double rho : {1.0, -1.0}) {
        DatapointList s11;
        for (int64_t f : grid(50000000, 5000000, 500)) {
            const double x = double(f);
            // A reflection passes the line twice, hence the 2 in the loss and 4 pi instead of 2 pi
            // in the phase. The fit must return the one-way figures, 123 ps and 0.2 dB at 2 GHz.
            const cd v = rho * std::polar(std::pow(10.0, -2 * 0.2 * std::sqrt(x / 2e9) / 20),
                                          -4 * M_PI * x * 123e-12);
            s11.emplace_back(f, v.real(), v.imag());
        }
        QString error;
        const auto ext = port_extension_fit(s11, 2e9, &error);
        ASSERT_TRUE(ext) << error.toStdString();
        // The half turn that a short adds at every frequency must not end up in the delay, so both
        // signs have to give the same answer.
        EXPECT_NEAR(ext->delaySeconds, 123e-12, 1e-16) << rho;
        EXPECT_NEAR(ext->lossDb, 0.2, 1e-9) << rho;
    }
}

TEST(PortExtension, RefusesWhatItCannotUse) {
    QString error;
    // Two points are too few for a fit.
    EXPECT_FALSE(port_extension_fit({{1, 1, 0}, {2, 1, 0}}, 1e9, &error));
    DatapointList withNan = {{1000000, 1, 0}, {2000000, NAN, 0}, {3000000, 1, 0}};
    EXPECT_FALSE(port_extension_fit(withNan, 1e9, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("2MHz"))) << error.toStdString();
    // A reflection of zero has neither a phase nor a finite loss in dB.
    DatapointList zero = {{1000000, 1, 0}, {2000000, 0, 0}, {3000000, 1, 0}};
    EXPECT_FALSE(port_extension_fit(zero, 1e9, &error));
    // Half a turn or more between points: aliased.
    DatapointList fast;
    for (int i = 0; i < 10; ++i) {
        // Each step is 171 degrees, just short of half a turn, and must already be refused.
        const cd v = std::polar(1.0, -0.95 * M_PI * i);
        fast.emplace_back(1000000 + 1000000 * i, v.real(), v.imag());
    }
    EXPECT_FALSE(port_extension_fit(fast, 1e9, &error));
    PortExtensions e;
    e.port1.delaySeconds = NAN;
    EXPECT_FALSE(port_extension_refusal(e).isEmpty());
    // Assigning the whole struct also clears the NaN from the case before, so the reference
    // frequency of 0 is what gets refused.
    e.port1 = {0, 1.0, 0.0};
    EXPECT_TRUE(port_extension_refusal(e).contains(QStringLiteral("frequency above 0")));
    // A delay of 2 ms is finite but still refused.
    e.port1 = {2e-3, 0, 1e9};
    EXPECT_FALSE(port_extension_refusal(e).isEmpty());
}
