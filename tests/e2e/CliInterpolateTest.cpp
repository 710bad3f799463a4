// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli apply and sweep with --interpolate: calibration at 101 points, a device at 1001
// points between them.
#include "CliRun.h"
#include "QtPrinters.h"
#include "SimProcess.h"
#include "SyntheticAnalyser.h"

#include "core/calibration/Calibration.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Complex = std::complex<double>;

// Checks through the real program that correction between calibration points follows a known
// device. A synthetic analyser supplies both the calibration and the distorted readings, which are
// saved to a temporary directory, run through vantrel-cli, and read back. The two functions below
// are the truth that the results are held against: constant magnitude, with a phase that makes a
// full turn per 40 MHz for the reflection and per 25 MHz for the transmission. The second test
// turns to the warning for points outside the calibration.
Complex dutGamma(double f) { return 0.5 * std::polar(1.0, -2.0 * M_PI * f / 40e6); }
Complex dutS21(double f) { return 0.7 * std::polar(1.0, -2.0 * M_PI * f / 25e6); }

// The largest distance in the complex plane between a point and the truth, so phase errors count
// as well as magnitude errors. An empty list gives 0, which would pass an upper limit; the size
// check in the test guards against that.
double worst(const DatapointList &list, Complex (*truth)(double)) {
    double w = 0;
    for (const Datapoint &p : list)
        w = std::max(w, std::abs(p.z() - truth(double(p.freq))));
    return w;
}

TEST(CliInterpolate, ApplyComesCloseToTheTruth) {
    QTemporaryDir dir;
    SyntheticAnalyser analyser;
    Calibration cal;
    analyser.capture(cal, frequency_grid(1000000, 1000000, 101), {}, true);
    const QString calFile = dir.filePath("grid.cal");
    ASSERT_TRUE(cal.saveCalibration(calFile));
    DatapointList raw11, raw21;
    // Both grids span 1 to 101 MHz, so no point needs extrapolation. Nine of ten steps of 100 kHz
    // fall between calibration points, at most 500 kHz from the nearest.
    for (int64_t f : frequency_grid(1000000, 100000, 1001)) {
        const Complex m11 = analyser.measure11(double(f), dutGamma(double(f)));
        const Complex m21 = analyser.measure21(double(f), dutS21(double(f)), dutGamma(double(f)));
        raw11.emplace_back(f, m11.real(), m11.imag());
        raw21.emplace_back(f, m21.real(), m21.imag());
    }
    const QString rawFile = dir.filePath("raw.s2p");
    ASSERT_TRUE(write_s2p(rawFile, raw11, raw21));

    const CliRun nearest =
        cli({"apply", rawFile, dir.filePath("near.s2p"), "--calibration", calFile});
    ASSERT_EQ(nearest.code, 0) << nearest.err.toStdString();
    const CliRun interp = cli(
        {"apply", rawFile, dir.filePath("interp.s2p"), "--calibration", calFile, "--interpolate"});
    ASSERT_EQ(interp.code, 0) << interp.err.toStdString();
    EXPECT_TRUE(interp.err.isEmpty()) << interp.err.toStdString();

    Touchstone n(dir.filePath("near.s2p")), i(dir.filePath("interp.s2p"));
    ASSERT_TRUE(n.load());
    ASSERT_TRUE(i.load());
    ASSERT_EQ(i.s11data().size(), 1001u);
    EXPECT_LT(worst(i.s11data(), dutGamma), 1e-4);
    EXPECT_LT(worst(i.s21data(), dutS21), 1e-4);
    // The lower limits on the uncorrected-in-between run prove that the test can tell the two
    // methods apart: if nearest-point correction were this good too, the limits above would say
    // nothing about --interpolate.
    EXPECT_GT(worst(n.s11data(), dutGamma), 1e-3);
    EXPECT_GT(worst(n.s21data(), dutS21), 1e-3);
}

TEST(CliInterpolate, SweepBeyondTheCalibrationWarns) {
    QTemporaryDir dir;
    SyntheticAnalyser analyser;
    Calibration cal;
    // Calibrated from 5 to 15 MHz, while the sweep below runs from 1 to 30 MHz and so leaves the
    // range at both ends.
    analyser.capture(cal, frequency_grid(5000000, 100000, 101), {}, false);
    const QString calFile = dir.filePath("narrow.cal");
    ASSERT_TRUE(cal.saveCalibration(calFile));
    SimProcess sim;
    ASSERT_TRUE(sim.started());
    struct Case {
        bool interpolate;
        bool warning;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        QStringList args = {"sweep",
                            "--port",
                            sim.portPath(),
                            "--start",
                            "1MHz",
                            "--stop",
                            "30MHz",
                            "--calibration",
                            calFile,
                            "--output",
                            dir.filePath("s.s1p")};
        if (c.interpolate)
            args << "--interpolate";
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(r.err.contains(QLatin1String("beyond the calibrated range")), c.warning)
            << r.err.toStdString();
        // The points outside are counted in one warning, whichever way they are corrected.
        EXPECT_EQ(r.err.count(QLatin1String("calibrated range")), 1) << r.err.toStdString();
    }
}

} // namespace
