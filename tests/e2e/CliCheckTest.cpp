// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli check: PASS and FAIL on crafted files, with the exit codes scripts rely on.
#include "ChildRun.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Runs the check command on small files with known gains and compares its verdict, exit code and
// messages. The fixture writes the same five-point sweep as a two-port and a one-port file, and
// limits() adds a CSV mask whose path goes straight into the arguments. The tests keep three
// outcomes apart: a pass (0), a limit that is broken (4), and input or usage that prevents a
// verdict (1 or 2).
ChildResult check(const QStringList &args) {
    return run_child(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"),
                     QStringList{QStringLiteral("check")} + args);
}

class CliCheck : public ::testing::Test {
protected:
    void SetUp() override {
        // A band pass: -1 dB at 100 to 300 MHz, -30 dB at 50 and 350 MHz.
        DatapointList s11, s21;
        const std::vector<std::pair<int64_t, double>> points = {
            {50, -30}, {100, -1}, {200, -0.5}, {300, -1}, {350, -30}};
        // Gains become real amplitudes, -30 dB giving about 0.032. The constant S11 of 0.1 is a
        // VSWR of 1.1 / 0.9, about 1.22.
        for (const auto &[mhz, db] : points) {
            s11.emplace_back(mhz * 1000000, 0.1, 0.0);
            s21.emplace_back(mhz * 1000000, std::pow(10.0, db / 20.0), 0.0);
        }
        // A fatal failure in SetUp keeps the test body from running on missing files.
        ASSERT_TRUE(write_s2p(dir.filePath("bp.s2p"), s11, s21));
        ASSERT_TRUE(write_s1p(dir.filePath("bp.s1p"), s11));
    }
    QString limits(const QByteArray &rows, const QString &name = QStringLiteral("limits.csv")) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("chart,start_hz,stop_hz,lower,upper\n" + rows);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(CliCheck, PassAndFailWithExitCodes) {
    // An empty field leaves that side without a limit. The gains from 100 to 300 MHz are -1, -0.5
    // and -1 dB, all above -3, and the VSWR of 1.22 stays below 1.5.
    const ChildResult pass = check({dir.filePath("bp.s2p"), "--limits",
                                    limits("S21 Gain,100000000,300000000,-3,\n"
                                           "S11 VSWR,1,1000000000,,1.5\n")});
    EXPECT_EQ(pass.exitCode, 0) << pass.err.toStdString();
    EXPECT_EQ(pass.out, "PASS\n");

    // The first segment takes in 100, 200 and 300 MHz and the second 350 MHz, which makes the 4
    // checked points expected below. The -30 dB at 50 MHz lies outside both; the -30 dB at 350 MHz
    // breaks the upper limit of -40 dB.
    const QString mask = limits("S21 Gain,60000000,300000000,-3,\n"
                                "S21 Gain,340000000,400000000,,-40\n");
    const ChildResult fail = check({dir.filePath("bp.s2p"), "--limits", mask});
    EXPECT_EQ(fail.exitCode, 4);
    EXPECT_EQ(fail.out.toStdString(),
              "FAIL\nS21 Gain: 350.000 MHz: -30 dB above the upper limit -40 dB\n");

    const ChildResult json = check({dir.filePath("bp.s2p"), "--limits", mask, "--json"});
    EXPECT_EQ(json.exitCode, 4);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o["result"].toString(), "FAIL");
    EXPECT_EQ(o["checked_points"].toInt(), 4);
    const QJsonArray v = o["violations"].toArray();
    ASSERT_EQ(v.size(), 1);
    EXPECT_EQ(v[0].toObject()["frequency_hz"].toDouble(), 350e6);
    EXPECT_EQ(v[0].toObject()["side"].toString(), "upper");
    EXPECT_EQ(v[0].toObject()["limit"].toDouble(), -40.0);
}

TEST_F(CliCheck, BadLimitsOrFilesAreFailuresNotResults) {
    struct Case {
        const char *name;
        QStringList args;
        int code;
        QByteArray errStart;
    };
    const QString s2p = dir.filePath("bp.s2p");
    // The whole table is built before a command runs, so the reversed mask needs its own file
    // name: the later limits() calls would overwrite it. Those later calls can share the default
    // name because they write the same row.
    const std::vector<Case> cases = {
        {"reversed segment",
         {s2p, "--limits", limits("S21 Gain,9,5,-3,\n", "reversed.csv")},
         1,
         "vantrel-cli: " + dir.filePath("reversed.csv").toUtf8() +
             ": Line 2: the segment is reversed"},
        {"no limits option", {s2p}, 2, "vantrel-cli: check: missing option --limits"},
        {"one-port file with S21 limits",
         {dir.filePath("bp.s1p"), "--limits", limits("S21 Gain,1,2,-3,\n")},
         1,
         "vantrel-cli: " + dir.filePath("bp.s1p").toUtf8() +
             ": the limits of \"S21 Gain\" need S21"},
        {"missing data file",
         {dir.filePath("none.s2p"), "--limits", limits("S21 Gain,1,2,-3,\n")},
         1,
         "vantrel-cli: "},
    };
    for (const Case &c : cases) {
        const ChildResult r = check(c.args);
        EXPECT_EQ(r.exitCode, c.code) << c.name << ": " << r.err.toStdString();
        // Just the start is compared; for the missing file the wording after the program name is
        // left open.
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(r.out.contains("PASS")) << c.name;
    }
}

TEST(CliHelp, ListsExitCodeFour) {
    const ChildResult r = run_child(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"), {"--help"});
    EXPECT_TRUE(r.out.contains("4 a limit check failed")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("check ")) << r.out.toStdString();
}

} // namespace
