// SPDX-License-Identifier: GPL-3.0-or-later
// Limit lines: the CSV reader refuses every bad file whole and names the line, and the check
// judges crafted sweeps through the chart's own quantity.
#include "core/analysis/LimitLines.h"
#include "SweepSteps.h"
#include "core/analysis/ChartQuantity.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// S21 of |g| = 10^(db/20) at 100, 200, ... MHz.
DatapointList gainSweep(const std::vector<double> &db) {
    // The index gives the frequency: value i sits at (i + 1) * 100 MHz, purely real. -20 dB
    // becomes 0.1 and -INFINITY becomes exactly 0, while a NaN passes through pow and makes a
    // missing point.
    DatapointList list;
    for (size_t i = 0; i < db.size(); ++i)
        list.emplace_back(int64_t(i + 1) * 100000000, std::pow(10.0, db[i] / 20.0), 0.0);
    return list;
}

TEST(LimitLines, ReadsAndWritesTheCsvForm) {
    // The rows cover a segment with only a lower bound, one with only an upper bound and a CRLF
    // ending, a blank line, and one with both bounds.
    const QByteArray text = "chart,start_hz,stop_hz,lower,upper\n"
                            "S21 Gain,100000000,200000000,-3,\n"
                            "S21 Gain,200000000,300000000,,0.5\r\n"
                            "\n"
                            "S11 VSWR,1,400000000,1,2\n";
    const LimitFileResult r = parse_limits(text);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Three, as the blank line makes no segment and is no error.
    ASSERT_EQ(r.segments.size(), 3u);
    EXPECT_EQ(r.segments[0].chart, "S21 Gain");
    EXPECT_EQ(r.segments[0].startHz, 100000000);
    // The bounds are optional: an empty column leaves the bound unset, which differs from a bound
    // of 0.
    EXPECT_EQ(*r.segments[0].lower, -3.0);
    EXPECT_FALSE(r.segments[0].upper);
    EXPECT_FALSE(r.segments[1].lower);
    EXPECT_EQ(*r.segments[1].upper, 0.5);
    // Writing normalises the text, so it doesn't repeat the input byte for byte: -3 comes back as
    // -3.0, the CRLF as a plain newline, and the blank line is gone. An unset bound stays an empty
    // column.
    EXPECT_EQ(limits_csv(r.segments), "chart,start_hz,stop_hz,lower,upper\n"
                                      "S21 Gain,100000000,200000000,-3.0,\n"
                                      "S21 Gain,200000000,300000000,,0.5\n"
                                      "S11 VSWR,1,400000000,1.0,2.0\n");
    EXPECT_EQ(parse_limits(limits_csv(r.segments)).segments.size(), 3u);
}

TEST(LimitLines, RefusesBadFilesWholeWithTheLine) {
    struct Case {
        const char *name;
        QByteArray text;
        QString error;
    };
    const QByteArray h = "chart,start_hz,stop_hz,lower,upper\n";
    const std::vector<Case> cases = {
        {"empty", "", "The file is empty"},
        {"no header", "S21 Gain,1,2,3,4\n", "Line 1: the header must be"},
        {"missing column", h + "S21 Gain,1,2,3\n", "Line 2: want 5 columns"},
        {"text value", h + "S21 Gain,1,2,low,\n", "Line 2: lower and upper must be numbers"},
        {"nan value", h + "S21 Gain,1,2,nan,\n", "Line 2: lower and upper must be numbers"},
        {"inf value", h + "S21 Gain,1,2,,inf\n", "Line 2: lower and upper must be numbers"},
        {"text frequency", h + "S21 Gain,1M,2,3,\n", "Line 2: start_hz and stop_hz must be"},
        {"negative frequency", h + "S21 Gain,-1,2,3,\n", "Line 2: start_hz and stop_hz"},
        {"reversed", h + "S21 Gain,1,2,3,\nS21 Gain,9,5,3,\n", "Line 3: the segment is reversed"},
        {"overlap", h + "S21 Gain,1,10,3,\n|S21|,5,8,0,\nS21 Gain,5,20,3,\n",
         "Line 4: the segment overlaps the one on line 2"},
        {"no bounds", h + "S21 Gain,1,2,,\n", "Line 2: the segment has neither"},
        {"lower above upper", h + "S21 Gain,1,2,3,1\n", "Line 2: the lower value 3.0 is above"},
        {"unknown chart", h + "S99 Gain,1,2,3,\n", "Line 2: no limits for the chart \"S99 Gain\""},
        {"smith chart", h + "S11 Smith Chart,1,2,3,\n", "Line 2: no limits for the chart"},
    };
    for (const Case &c : cases) {
        const LimitFileResult r = parse_limits(c.text);
        EXPECT_TRUE(r.error.startsWith(c.error)) << c.name << ": " << r.error.toStdString();
        EXPECT_TRUE(r.segments.empty()) << c.name;
    }
    // Touching segments are a common mask and are fine.
    EXPECT_TRUE(parse_limits(h + "S21 Gain,1,10,3,\nS21 Gain,10,20,3,\n").ok());
}

TEST(LimitLines, AFileOfMillionsOfRowsIsRefusedAtTheRowPastTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath("huge.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("chart,start_hz,stop_hz,lower,upper\n");
    QByteArray block;
    // Start equals stop in these rows and each block repeats the same 1000 frequencies. The
    // expected error is still the count, not a reversed or overlapping segment.
    for (int i = 0; i < 1000; ++i)
        block += "S21 Gain," + QByteArray::number(i) + "," + QByteArray::number(i) + ",-3,\n";
    for (int i = 0; i < 2000; ++i) // two million rows
        f.write(block);
    // Closing writes out what is still buffered, so that the reader sees the complete file.
    f.close();
    const LimitFileResult r = read_limits_file(path);
    EXPECT_EQ(r.error.toStdString(), "Line 10002: more than 10000 segments");
    EXPECT_TRUE(r.segments.empty());
    EXPECT_FALSE(read_limits_file(dir.filePath("missing.csv")).ok());
}

TEST(LimitLines, ChecksCraftedSweeps) {
    // Puts the header before the rows and expects them to parse, so that a mistyped row shows up
    // here and not as a check without segments. It uses EXPECT because ASSERT returns without a
    // value, which a lambda that returns segments can't do.
    const auto segments = [](const QByteArray &rows) {
        const LimitFileResult r = parse_limits("chart,start_hz,stop_hz,lower,upper\n" + rows);
        EXPECT_TRUE(r.ok()) << r.error.toStdString();
        return r.segments;
    };
    const double nan = std::nan("");
    struct Case {
        const char *name;
        std::vector<double> gainDb; // at 100, 200, ... MHz
        QByteArray rows;
        std::vector<int64_t> failingMHz;
    };
    // Bounds are inclusive at both ends of the frequency range and at the limit itself: the -3 dB
    // point has been through pow and must still pass a lower limit of -3. 0.0001 dB is a magnitude
    // of about 1.0000115, just above 1. With two segments, -10 dB at 100 MHz meets the upper limit
    // -5 and -1 dB at 200 MHz meets the lower limit -3, but -10 dB at 300 MHz falls below it.
    const std::vector<Case> cases = {
        {"pass", {-1, -0.5, -1}, "S21 Gain,100000000,300000000,-3,0\n", {}},
        {"edges included", {-4, -1, -4}, "S21 Gain,100000000,300000000,-3,0\n", {100, 300}},
        {"outside the segment ignored", {-40, -1, -40}, "S21 Gain,150000000,250000000,-3,\n", {}},
        {"upper", {-1, 0.1, -1}, "S21 Gain,1,1000000000,,0\n", {200}},
        {"exact limit passes", {0, -3, 0}, "S21 Gain,1,1000000000,-3,0\n", {}},
        {"zero is minus infinity dB", {-1, -INFINITY, -1}, "S21 Gain,1,1000000000,-3,\n", {200}},
        {"missing point fails", {-1, nan, -1}, "S21 Gain,1,1000000000,-3,\n", {200}},
        {"magnitude just over 1", {-1, 0.0001, -1}, "|S21|,1,1000000000,,1\n", {200}},
        {"two segments",
         {-10, -1, -10},
         "S21 Gain,1,150000000,,-5\nS21 Gain,150000000,"
         "400000000,-3,\n",
         {300}},
    };
    for (const Case &c : cases) {
        const DatapointList s21 = gainSweep(c.gainDb);
        // One list serves as both S11 and S21, as the rows name only S21 charts.
        const LimitCheck check = check_limits(segments(c.rows), s21, s21);
        std::vector<int64_t> failing;
        // The points lie on whole multiples of 100 MHz, so the integer division loses nothing.
        for (const LimitViolation &v : check.violations)
            failing.push_back(v.freqHz / 1000000);
        EXPECT_EQ(failing, c.failingMHz) << c.name;
        EXPECT_EQ(check.pass, c.failingMHz.empty()) << c.name;
    }
}

TEST(LimitLines, ViolationTextsSayValueLimitAndSide) {
    // Against limits of -3 and 0 dB the first point is too low, the second too high and the third
    // missing, which gives one violation of each sort in frequency order.
    const DatapointList s21 = gainSweep({-4, 1, std::nan("")});
    const LimitCheck check = check_limits(
        parse_limits("chart,start_hz,stop_hz,lower,upper\nS21 Gain,1,400000000,-3,0\n").segments,
        s21, s21);
    ASSERT_EQ(check.violations.size(), 3u);
    // The missing point counts as checked, as it was judged and failed.
    EXPECT_EQ(check.checkedPoints, 3);
    EXPECT_EQ(violation_text(check.violations[0]).toStdString(),
              "S21 Gain: 100.000 MHz: -4 dB below the lower limit -3 dB");
    EXPECT_EQ(violation_text(check.violations[1]).toStdString(),
              "S21 Gain: 200.000 MHz: 1 dB above the upper limit 0 dB");
    EXPECT_EQ(violation_text(check.violations[2]).toStdString(),
              "S21 Gain: 300.000 MHz: no value (a missing point)");
}

TEST(ChartQuantity, ReadsTheChartsUnits) {
    // Reflections of 1, 0.5 and 0, the last being a perfect match at 50 ohm.
    const Datapoint open(1000000, 1.0, 0.0), half(1000000, 0.5, 0.0), zero(1000000, 0, 0);
    // 20 log10 0.5 = -6.0206, so return loss is negative for a passive load. The VSWR of the same
    // point is 1.5 / 0.5 = 3.
    EXPECT_NEAR(find_chart_quantity("S11 Return Loss")->value(half), -6.0206, 1e-4);
    EXPECT_DOUBLE_EQ(find_chart_quantity("S11 VSWR")->value(half), 3.0);
    EXPECT_DOUBLE_EQ(find_chart_quantity("S11 |Z|")->value(zero), 50.0);
    EXPECT_EQ(find_chart_quantity("S11 Quality Factor")->value(zero), 0.0);
    EXPECT_TRUE(std::isinf(find_chart_quantity("S11 VSWR")->value(open)));
    EXPECT_TRUE(find_chart_quantity("S21 Gain")->transmission);
    // A chart that doesn't plot one number against frequency has no quantity, and the lookup says
    // so with a null pointer.
    EXPECT_EQ(find_chart_quantity("S11 Smith Chart"), nullptr);
    const DatapointList s11 = {half, Datapoint(2000000, NAN, 0)};
    // The quantity reads S11, so an empty S21 list will do. A missing point keeps its place as
    // NaN, so that index i of the values still belongs to point i of the list.
    const std::vector<double> v = chart_values(*find_chart_quantity("|S11|"), s11, {});
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], 0.5);
    EXPECT_TRUE(std::isnan(v[1]));
}

} // namespace

// Judged again for the changed points only, hand-over by hand-over, a check reads as a check
// of the whole lists: the same points counted, the same violations in the same order.
TEST(LimitLines, RecheckOfTheChangedPointsEqualsAWholeCheck) {
    // Frequencies run 1 MHz + 50 kHz a point; the segments overlap and one covers every point.
    const LimitSegments segments = {
        {QStringLiteral("S11 Return Loss"), 1000000, 3000000, -20.0, -3.0},
        {QStringLiteral("S21 Gain"), 2000000, 12000000, -8.0, std::nullopt},
        {QStringLiteral("S11 VSWR"), 0, 100000000, std::nullopt, 4.0},
        {QStringLiteral("S21 Gain"), 1500000, 1500000, std::nullopt, -30.0}};
    // Carried from step to step: a whole change sets it anew and each partial change updates it in
    // place. An error made in one step therefore shows in the later ones too.
    LimitCheck kept;
    size_t mostViolations = 0;
    for (const SweepStep &step : sweepSteps(6, 37)) {
        SCOPED_TRACE(step.name);
        const LimitCheck whole = check_limits(segments, step.s11, step.s21);
        if (step.change.whole()) {
            kept = whole;
            continue;
        }
        // Only the points in the changed range are judged again, so kept must hold the result for
        // the step just before. Skipping a step would leave outdated violations outside the range.
        recheck_limits(segments, step.s11, step.s21, step.change.from, step.change.to, kept);
        mostViolations = std::max(mostViolations, whole.violations.size());
        EXPECT_EQ(kept.pass, whole.pass);
        EXPECT_EQ(kept.checkedPoints, whole.checkedPoints);
        // The sizes must agree before the loop, which indexes kept by the length of whole.
        ASSERT_EQ(kept.violations.size(), whole.violations.size());
        for (size_t i = 0; i < whole.violations.size(); ++i)
            EXPECT_EQ(violation_text(kept.violations[i]), violation_text(whole.violations[i])) << i;
    }
    // Makes sure the steps put the merging of violations to the test; lists that stayed empty
    // would agree without proving anything.
    EXPECT_GT(mostViolations, 10u);
}
