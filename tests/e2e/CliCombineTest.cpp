// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli combine: two raw sweeps of an asymmetric two-port (forward and turned round)
// through a synthetic error network and a calibration made by vantrel-cli calibrate give back
// all four S-parameters.
#include "CliRun.h"
#include "SimProcess.h"
#include "SyntheticAnalyser.h"

#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <array>
#include <cstdio>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Complex = std::complex<double>;

} // namespace

// Makes the raw sweeps by passing a known device through an analyser model with errors, calibrates
// from standards measured by that same model, and expects combine to recover the device. The
// calibration file made by the calibrate command is the link between the two steps, so both
// commands and the file format are covered. The refusals afterwards reuse these files.
TEST(CliCombine, ForwardAndReversedSweepsGiveAllFourParameters) {
    QTemporaryDir dir;
    auto file = [&](const char *n) { return dir.filePath(QLatin1String(n)); };
    const SyntheticAnalyser analyser;
    const auto freqs = frequency_grid(1000000, 5000000, 61);
    Calibration measured;
    analyser.capture(measured, freqs, {}, true);
    ASSERT_TRUE(write_s1p(file("short.s1p"), measured.s11short));
    ASSERT_TRUE(write_s1p(file("open.s1p"), measured.s11open));
    ASSERT_TRUE(write_s1p(file("load.s1p"), measured.s11load));
    ASSERT_TRUE(write_s2p(file("through.s2p"), measured.s11through, measured.s21through));
    // An S2P file needs an S11 column too, so the load capture fills it here.
    ASSERT_TRUE(write_s2p(file("isolation.s2p"), measured.s11load, measured.s21isolation));

    // S11 != S22 and S21 != S12, all turning with frequency.
    auto dut = [](double f) {
        // One full turn per 400 MHz, so -90 degrees at 100 MHz. The four base values differ, so
        // mixing up two parameters shows as an error.
        const Complex turn = std::polar(1.0, -2.0 * M_PI * f / 400e6);
        return std::array<Complex, 4>{Complex(0.25, 0.1) * turn, Complex(0.5, -0.2) * turn,
                                      Complex(0.1, 0.05) * turn, Complex(-0.35, 0.2) * turn};
    };
    DatapointList f11, f21, r11, r21;
    for (int64_t f : freqs) {
        const auto s = dut(double(f)); // s11, s21, s12, s22
        const auto fw = analyser.measureTwoPort(double(f), s[0], s[1], s[2], s[3]);
        // Turning the device round swaps its ports: S22 is now seen as S11 and S12 as S21, hence
        // the same four values in reverse order.
        const auto rv = analyser.measureTwoPort(double(f), s[3], s[2], s[1], s[0]);
        f11.emplace_back(f, fw.first.real(), fw.first.imag());
        f21.emplace_back(f, fw.second.real(), fw.second.imag());
        r11.emplace_back(f, rv.first.real(), rv.first.imag());
        r21.emplace_back(f, rv.second.real(), rv.second.imag());
    }
    ASSERT_TRUE(write_s2p(file("forward.s2p"), f11, f21));
    ASSERT_TRUE(write_s2p(file("reverse.s2p"), r11, r21));

    const CliRun cal = cli({"calibrate", "--short", file("short.s1p"), "--open", file("open.s1p"),
                            "--load", file("load.s1p"), "--through", file("through.s2p"),
                            "--isolation", file("isolation.s2p"), "--output", file("bench.cal")});
    ASSERT_EQ(cal.code, 0) << cal.err.toStdString();
    const CliRun run = cli({"combine", file("forward.s2p"), file("reverse.s2p"), "--calibration",
                            file("bench.cal"), "--output", file("full.s2p")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();

    Touchstone t(file("full.s2p"));
    t.load();
    // Asserted before the loop, which indexes the lists by the position in freqs.
    ASSERT_EQ(t.s22data().size(), freqs.size());
    double worst = 0.0;
    for (size_t i = 0; i < freqs.size(); ++i) {
        const auto s = dut(double(freqs[i]));
        worst = std::max({worst, std::abs(t.s11data()[i].z() - s[0]),
                          std::abs(t.s21data()[i].z() - s[1]), std::abs(t.s12data()[i].z() - s[2]),
                          std::abs(t.s22data()[i].z() - s[3])});
    }
    std::printf("combine: worst error of the four parameters %.3g\n", worst);
    // The bound covers the correction as well as the trips through the text files.
    EXPECT_LT(worst, 1e-9);

    // What cannot be combined is refused with a reason, and nothing is written.
    ASSERT_TRUE(write_s2p(file("short.s2p"), DatapointList(f11.begin(), f11.end() - 1),
                          DatapointList(f21.begin(), f21.end() - 1)));
    const struct Case {
        QStringList args;
        const char *text;
    } refusals[] = {
        {{"combine", file("forward.s2p"), file("short.s2p"), "--calibration", file("bench.cal"),
          "--output", file("no.s2p")},
         "The reversed sweep's S11 has 60 points, the forward S11 61."},
        {{"combine", file("forward.s2p"), file("reverse.s2p"), "--calibration", file("bench.cal"),
          "--output", file("no.s1p")},
         "must be an S2P file"},
        {{"combine", file("forward.s2p"), file("load.s1p"), "--calibration", file("bench.cal"),
          "--output", file("no.s2p")},
         "holds no S21 data"},
    };
    // The three cases differ from a good call in one respect: a reversed sweep that is one point
    // short, a one-port output name, or a reversed file without S21.
    for (const Case &c : refusals) {
        const CliRun r = cli(c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.text))) << r.err.toStdString();
    }
    // The refused commands name just these two outputs, so neither may exist.
    EXPECT_FALSE(QFileInfo::exists(file("no.s2p")));
    EXPECT_FALSE(QFileInfo::exists(file("no.s1p")));
}

namespace {

// vantrel-cli with its standard input on a pseudo-terminal, as a person runs it.
class TerminalProcess : public QProcess {
public:
    // The descriptor is borrowed: it must stay open until the process has started, and the caller
    // closes it.
    explicit TerminalProcess(int terminal)
        : terminal_(terminal) {}

protected:
    // Runs in the child just before the program is executed, so the terminal takes the place of
    // the input pipe there and the test's own standard input is untouched.
    void setupChildProcess() override { ::dup2(terminal_, STDIN_FILENO); }

private:
    int terminal_;
};

} // namespace

// sweep --reverse asks for the turn between its passes and writes four parameters; without
// a terminal on standard input it refuses before sweeping.
TEST(CliCombine, SweepReverseAsksBetweenThePasses) {
    QTemporaryDir dir;
    const QString cal = dir.filePath("ideal.cal");
    {
        // An ideal analyser's standards: the correction changes nothing.
        Calibration c;
        // 100 steps of 2.99 MHz from 1 MHz end at 300 MHz, so the calibration spans the range
        // swept below.
        for (int64_t f : frequency_grid(1000000, 2990000, 101)) {
            c.s11short.emplace_back(f, -1.0, 0.0);
            c.s11open.emplace_back(f, 1.0, 0.0);
            c.s11load.emplace_back(f, 0.0, 0.0);
            c.s21through.emplace_back(f, 1.0, 0.0);
            c.s21isolation.emplace_back(f, 0.0, 0.0);
            c.s11through.emplace_back(f, 0.0, 0.0);
        }
        ASSERT_TRUE(c.calculateCorrections().first);
        ASSERT_TRUE(c.saveCalibration(cal));
    }
    // 20 dB of attenuation is an amplitude of 0.1, the value expected in both directions at the
    // end.
    SimProcess sim({"--dut", "atten:20"});
    ASSERT_TRUE(sim.started());
    const QStringList args = {"sweep", "--port",    sim.portPath(), "--start",
                              "1M",    "--stop",    "300M",         "--calibration",
                              cal,     "--reverse", "--output",     dir.filePath("full.s2p")};

    const CliRun refused = cli(args);
    EXPECT_EQ(refused.code, 2);
    EXPECT_TRUE(refused.err.contains("standard input is not a terminal"))
        << refused.err.toStdString();

    // The pair must be granted and unlocked before its slave side can be opened. O_NOCTTY keeps it
    // from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    TerminalProcess p(slave);
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"), args);
    ASSERT_TRUE(p.waitForStarted());
    // The question comes after the first pass; Enter starts the second.
    QString err;
    // Waits at most about 30 s, in slices of 100 ms. The text is accumulated because the question
    // may arrive in pieces.
    for (int i = 0; i < 300 && !err.contains("press Enter"); ++i) {
        p.waitForReadyRead(100);
        err += QString::fromLocal8Bit(p.readAllStandardError());
    }
    EXPECT_TRUE(err.contains("Turn the device round")) << err.toStdString();
    // Bytes written to the master side arrive on the program's standard input as if typed, so this
    // is the Enter it waits for.
    ASSERT_EQ(::write(master, "\n", 1), 1);
    ASSERT_TRUE(p.waitForFinished(30000));
    // Collects what was written after the question, so a failure message shows the whole of
    // stderr.
    err += QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    ::close(slave);
    ::close(master);

    Touchstone t(dir.filePath("full.s2p"));
    t.load();
    ASSERT_EQ(t.s12data().size(), 101u);
    // Checks points 0, 20 and so on up to 100. Nothing turns the simulated device between the
    // passes, but an attenuator is the same from both sides, so S12 must equal S21 and S22 must
    // stay near zero.
    for (size_t i = 0; i < 101; i += 20) {
        EXPECT_NEAR(std::abs(t.s21data()[i].z()), 0.1, 1e-6);
        EXPECT_NEAR(std::abs(t.s12data()[i].z()), 0.1, 1e-6);
        EXPECT_LT(std::abs(t.s22data()[i].z()), 1e-6);
    }
}
