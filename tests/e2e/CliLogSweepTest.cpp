// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli sweep --log against the simulator: the file's points lie on a log grid.
#include "ChildRun.h"
#include "SimProcess.h"
#include "core/sweep/SweepGrid.h"
#include "core/touchstone/Touchstone.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

// Runs a logarithmic sweep through the program and a simulator, then compares the frequencies in
// the written file with an ideal geometric series. A linear sweep over the same range follows as
// the contrast.
TEST(CliLogSweep, PointsAreEvenlySpacedInLogFrequency) {
    SimProcess sim({"--dut", "lowpass:10M,3", "--scan-ms", "1"});
    ASSERT_TRUE(sim.started());
    QTemporaryDir dir;
    const QString out = dir.filePath("log.s2p");
    const ChildResult r = run_child(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"),
                                    {"sweep", "--port", sim.portPath(), "--start", "100k", "--stop",
                                     "100M", "--log", "--output", out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    Touchstone t(out);
    ASSERT_TRUE(t.load());
    const DatapointList &s11 = t.s11data();
    const SweepGrid expected = SweepGrid::makeLog(100000, 100000000, 1);
    ASSERT_EQ(s11.size(), expected.frequencies().size());
    // The ideal series is drawn between the file's own first and last points: here ln(1000), about
    // 6.91, so the middle of the sweep belongs near 3.16 MHz and not near 50 MHz.
    const double lnRatio = std::log(double(s11.back().freq) / double(s11.front().freq));
    double worst = 0;
    for (size_t k = 0; k < s11.size(); ++k) {
        const double ideal =
            double(s11.front().freq) * std::exp(lnRatio * double(k) / double(s11.size() - 1));
        // The error is relative, so 1 kHz at 100 kHz weighs as much as 1 MHz at 100 MHz.
        worst = std::max(worst, std::abs(double(s11[k].freq) - ideal) / ideal);
    }
    EXPECT_LE(worst, 0.01);
    // The loop has no error at either end by construction, so a shifted range would pass it; these
    // two checks pin the ends.
    EXPECT_EQ(s11.front().freq, 100000);
    EXPECT_NEAR(double(s11.back().freq), 1e8, 1e5);
    // Without --log the same range is one linear segment.
    const ChildResult linear = run_child(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"),
                                         {"sweep", "--port", sim.portPath(), "--start", "100k",
                                          "--stop", "100M", "--output", dir.filePath("lin.s1p")});
    ASSERT_EQ(linear.exitCode, 0) << linear.err.toStdString();
    Touchstone lin(dir.filePath("lin.s1p"));
    ASSERT_TRUE(lin.load());
    EXPECT_EQ(lin.s11data().size(), 101u);
}
