// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/Summary.h"
#include "QtPrinters.h"
#include "SweepSteps.h"
#include "core/app/SweepSummary.h"
#include "core/hardware/LostDevice.h"
#include "core/link/PortList.h"
#include "core/sweep/SweepFields.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// An S11 point with the given VSWR (|gamma| = (v - 1) / (v + 1)), real and positive.
Datapoint withVswr(int64_t f, double vswr) { return {f, (vswr - 1) / (vswr + 1), 0.0}; }
// An S21 point with the given gain in dB.
Datapoint withGain(int64_t f, double db) { return {f, std::pow(10.0, db / 20.0), 0.0}; }
} // namespace

// Checks the texts that sum up a sweep, the window title, the messages for a lost analyser, the
// sweep field arithmetic and the order of the port list. The tables build their points backwards
// from the wanted VSWR or gain, so the expected text can be worked out by hand. The last two tests
// are different: SweepSummary keeps state between updates, and its answers are compared with
// s11_summary and s21_summary run afresh over the whole lists. Those two functions are therefore
// the reference for the kept summary.
TEST(Summary, S11) {
    struct Case {
        const char *name;
        DatapointList data;
        QString swr, rl;
    };
    // A VSWR of 1.5 is |S11| = 0.5 / 2.5 = 0.2, and 20 * log10(0.2) gives the -13.979 dB that is
    // shown with it. A perfect match takes the logarithm of 0, hence -inf dB. When no point
    // qualifies, both texts are empty.
    const Case cases[] = {
        {"minimum 1.5",
         {withVswr(14100000, 2.0), withVswr(14200000, 1.5), withVswr(14300000, 1.8)},
         "1.5 @ 14.2000MHz",
         "-13.979 dB"},
        {"first of equal minima",
         {withVswr(1000000, 1.5), withVswr(2000000, 1.5)},
         "1.5 @ 1.00000MHz",
         "-13.979 dB"},
        {"all |S11| above 1", {{1000000, 1.2, 0.0}, {2000000, 0.0, -1.5}}, "", ""},
        {"VSWR 100 or more never counts", {withVswr(1000000, 150.0)}, "", ""},
        // Total reflection is an infinite VSWR, not 1.
        {"|S11| exactly 1", {{1000000, 1.2, 0.0}, {2000000, 1.0, 0.0}}, "", ""},
        {"a perfect match",
         {withVswr(1000000, 2.0), {2000000, 0.0, 0.0}},
         "1.0 @ 2.00000MHz",
         "-inf dB"},
        {"missing points are skipped",
         {{1000000, NAN, 0.0}, withVswr(2000000, 1.5), {3000000, 0.0, INFINITY}},
         "1.5 @ 2.00000MHz",
         "-13.979 dB"},
        {"empty", {}, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const S11Summary s = s11_summary(c.data);
        EXPECT_EQ(s.minSwr, c.swr);
        EXPECT_EQ(s.minReturnLoss, c.rl);
    }
}

TEST(Summary, S21) {
    struct Case {
        const char *name;
        DatapointList data;
        QString min, max;
    };
    // Both extremes keep the first of equal points: two points at -6 dB give 1 MHz for the minimum
    // and for the maximum, so neither comparison may let an equal value replace the one held.
    const Case cases[] = {
        {"min and max",
         {withGain(1000000, -3.0), withGain(2000000, -20.5), withGain(3000000, -0.25)},
         "-20.5 dB @ 2.00000MHz",
         "-0.25 dB @ 3.00000MHz"},
        {"first of equal extremes",
         {withGain(1000000, -6.0), withGain(2000000, -6.0)},
         "-6.0 dB @ 1.00000MHz",
         "-6.0 dB @ 1.00000MHz"},
        {"empty list empties both", {}, "", ""},
        {"a loss that rounds to zero has no sign",
         {withGain(1000000, -0.0004)},
         "0.0 dB @ 1.00000MHz",
         "0.0 dB @ 1.00000MHz"},
        {"an exact zero is -inf dB, a missing point nothing",
         {{1000000, NAN, NAN}, withGain(2000000, -3.0), {3000000, 0.0, 0.0}},
         "-inf dB @ 3.00000MHz",
         "-3.0 dB @ 2.00000MHz"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const S21Summary s = s21_summary(c.data);
        EXPECT_EQ(s.minGain, c.min);
        EXPECT_EQ(s.maxGain, c.max);
    }
}

TEST(Summary, WindowTitle) {
    const QString base = QStringLiteral("Vantrel 0.2.2-1");
    // An empty source drops its part of the title, and with both empty the brackets go too.
    EXPECT_EQ(window_title(base, {}, 0, {}, 0), base);
    EXPECT_EQ(window_title(base, "2020-01-31 17:05:09", 101, {}, 0),
              "Vantrel 0.2.2-1 (Sweep: 2020-01-31 17:05:09 @ 101 points)");
    EXPECT_EQ(window_title(base, {}, 0, "C:/cal/open.s1p", 101),
              "Vantrel 0.2.2-1 (Reference: C:/cal/open.s1p @ 101 points)");
    EXPECT_EQ(window_title(base, "2020-01-31 17:05:09", 101, "C:/cal/open.s1p", 202),
              "Vantrel 0.2.2-1 (Sweep: 2020-01-31 17:05:09 @ 101 points, "
              "Reference: C:/cal/open.s1p @ 202 points)");
    // Sources are free text: percent signs in them are kept as they are.
    EXPECT_EQ(window_title(base, "Filter %1 %2", 5, "C:/100%2.s1p", 3),
              "Vantrel 0.2.2-1 (Sweep: Filter %1 %2 @ 5 points, "
              "Reference: C:/100%2.s1p @ 3 points)");
    // A sweep that ended early says how much of it came.
    EXPECT_EQ(window_title(base, "2020-01-31 17:05:09", 1919, {}, 0, 6060),
              "Vantrel 0.2.2-1 (Sweep: 2020-01-31 17:05:09, partial: 1919 of 6060 points)");
    // When the expected number of points equals the number received, the sweep is complete and the
    // title has its usual form.
    EXPECT_EQ(window_title(base, "s", 101, {}, 0, 101), "Vantrel 0.2.2-1 (Sweep: s @ 101 points)");
    EXPECT_EQ(partial_text(1919, 6060), "partial: 1919 of 6060 points");
    EXPECT_EQ(partial_text(6060, 6060), "");
    // A total of 0 gives no text, just like a total that has been reached.
    EXPECT_EQ(partial_text(0, 0), "");
}

TEST(Summary, LostDeviceMessage) {
    struct Case {
        const char *portError;
        bool disconnected;
    };
    // The port's error text alone decides the wording. A write timeout does not count as a
    // disconnection, and neither does an empty text.
    const Case cases[] = {
        {"write failed: [Errno 5] Input/output error", true},
        {"read failed: device disconnected (end of input)", true},
        {"read failed: port closed", true},
        {"could not open port /dev/ttyACM0: [Errno 19] No such device", true},
        {"", false},
        {"Write timeout", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.portError);
        EXPECT_EQ(port_error_means_disconnected(c.portError), c.disconnected);
        // The failure passed in says "stopped answering" in each case. For a disconnection its
        // ending is replaced by "was disconnected.", so that both lines agree; otherwise it stays.
        // The port's own words are added only if there are any.
        const QString text = lost_device_message(
            "/dev/ttyACM0", "Failed reading frequencies: the analyser stopped answering.",
            c.portError);
        const QStringList lines = text.split('\n');
        // The checks below index the lines, so a wrong count has to end the test here.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith(c.disconnected
                                            ? "The analyser on /dev/ttyACM0 was disconnected. "
                                            : "The analyser on /dev/ttyACM0 stopped answering. "))
            << lines[0].toStdString();
        EXPECT_TRUE(lines[0].endsWith("then press \"Connect to NanoVNA\"."));
        // The second line tells the same loss as the first.
        EXPECT_EQ(lines[1],
                  QString("Failed reading frequencies: the analyser ") +
                      (c.disconnected ? "was disconnected." : "stopped answering.") +
                      (*c.portError ? QString(" The port reported: ") + c.portError : QString()));
    }
    // A failure that is not a missing reply is kept as it came.
    const QStringList other =
        lost_device_message("/dev/ttyACM0", "Failed reading data: 7 values, not 101.",
                            "read failed: port closed")
            .split('\n');
    ASSERT_EQ(other.size(), 2);
    EXPECT_EQ(other[1], "Failed reading data: 7 values, not 101. The port reported: read failed: "
                        "port closed");
    EXPECT_EQ(idle_port_lost_status("/dev/ttyACM0", "16:20:05"),
              "The analyser on /dev/ttyACM0 was disconnected at 16:20:05. Plug it in and press "
              "\"Connect to NanoVNA\".");
}

TEST(SweepFields, CenterSpan) {
    struct Case {
        int64_t start, stop;
        bool changes;
        int64_t center, span;
    };
    // Equal start and stop are accepted and give a span of 0. An empty result means that the
    // fields are not to be changed.
    const Case cases[] = {
        {1000000, 30000000, true, 15500000, 29000000},
        {1, 2, true, 2, 1}, // 1.5 -> 2 (ties to even)
        {2, 3, true, 2, 1}, // 2.5 -> 2
        {5, 5, true, 5, 0},
        {30000000, 1000000, false, 0, 0}, // negative span
        {-1, 1000000, false, 0, 0},       // start not a frequency
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ".." << c.stop);
        const auto r = center_span_from(c.start, c.stop);
        ASSERT_EQ(r.has_value(), c.changes);
        // For refused input the expected numbers in the table are only fillers and are not
        // compared.
        if (r) {
            EXPECT_EQ(r->center, c.center);
            EXPECT_EQ(r->span, c.span);
        }
    }
}

TEST(SweepFields, StartStop) {
    struct Case {
        int64_t center, span;
        bool changes;
        int64_t start, stop;
    };
    // Each edge is rounded by itself, half to even, so the result can be wider than the span asked
    // for: 10 with span 3 gives 8 to 12, which is 4 wide. 1000000 with span 4000000 would start at
    // -1000000 and is refused.
    const Case cases[] = {
        {15500000, 29000000, true, 1000000, 30000000},
        {1000000, 4000000, false, 0, 0}, // start would be negative
        {10, 3, true, 8, 12},            // 8.5 -> 8, 11.5 -> 12
        {-1, 100, false, 0, 0},
        {100, -1, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.center << " +- " << c.span);
        const auto r = start_stop_from(c.center, c.span);
        ASSERT_EQ(r.has_value(), c.changes);
        if (r) {
            EXPECT_EQ(r->start, c.start);
            EXPECT_EQ(r->stop, c.stop);
        }
    }
}

TEST(SweepFields, StepLabel) {
    struct Case {
        int64_t span;
        QString segments;
        std::optional<QString> text;
    };
    // One segment divides the span into 100 steps, so 29 MHz gives 290 kHz. The segment text is
    // not trimmed: " 1" gives no label, and neither does a count of 0, which would leave nothing
    // to divide by.
    const Case cases[] = {
        {29000000, "1", QStringLiteral("290.0kHz/step")},
        {29000000, "0", std::nullopt},
        {29000000, "1a", std::nullopt},
        {29000000, "", std::nullopt},
        {29000000, " 1", std::nullopt},
        {-1, "1", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segments.toStdString());
        EXPECT_EQ(step_label_text(c.span, c.segments), c.text);
    }
}

TEST(PortList, InsertAtOneOrder) {
    // Each port after the first is inserted at index 1, which pushes the earlier ones back: A,
    // then A B, then A C B.
    EXPECT_EQ(port_box_order({"A", "B", "C"}), QStringList({"A", "C", "B"}));
    EXPECT_EQ(port_box_order({"A"}), QStringList({"A"}));
    EXPECT_EQ(port_box_order({}), QStringList());
}

// Hand-over by hand-over, the summary kept by blocks reads as the summary of the whole lists.
TEST(Summary, KeptByBlocksReadsAsTheWholeLists) {
    // The segment lengths include one equal to a block and others chosen without regard to it, so
    // that changes can fall on block edges as well as inside blocks.
    for (const size_t segment : {size_t(7), size_t(1500), size_t(SweepSummary::kBlock)}) {
        // One object lives through all the steps of a segment length, since the test is about
        // state carried from one hand-over to the next. Each update gets the change belonging to
        // its step, so the steps must run in order with none left out.
        SweepSummary kept;
        for (const SweepStep &step : sweepSteps(8, segment)) {
            SCOPED_TRACE(step.name + ", segment " + std::to_string(segment));
            kept.update(step.s11, step.s21, step.change);
            const S11Summary s11 = s11_summary(step.s11);
            const S21Summary s21 = s21_summary(step.s21);
            EXPECT_EQ(kept.s11().minSwr, s11.minSwr);
            EXPECT_EQ(kept.s11().minReturnLoss, s11.minReturnLoss);
            EXPECT_EQ(kept.s21().minGain, s21.minGain);
            EXPECT_EQ(kept.s21().maxGain, s21.maxGain);
        }
    }
}

// Equal winners in other blocks leave the first one standing.
TEST(Summary, KeptByBlocksKeepsTheFirstOfEqualWinners) {
    DatapointList s11(3 * SweepSummary::kBlock, Datapoint{1000000, 0.5, 0.0});
    // Frequencies 1 Hz apart make each point identifiable in the text, although all of them start
    // with the same |S11| of 0.5.
    for (size_t i = 0; i < s11.size(); ++i)
        s11[i].freq = int64_t(1000000 + i);
    SweepSummary kept;
    kept.update(s11, s11);
    // This index lies in the third block, while index 7 used below lies in the first.
    const size_t later = 2 * SweepSummary::kBlock + 5;
    s11[later] = {s11[later].freq, 0.1, 0.0};
    s11[7] = {s11[7].freq, 0.1, 0.0};
    // The later winner is handed over first. The equal one at index 7 arrives second but stands
    // earlier in the list, so it has to take over: position decides, not the order of the updates.
    kept.update(s11, s11, SweepChange::range(later, later + 1));
    kept.update(s11, s11, SweepChange::range(7, 8));
    EXPECT_EQ(kept.s11().minSwr, s11_summary(s11).minSwr);
    EXPECT_EQ(kept.s21().minGain, s21_summary(s11).minGain);
    // Index 7 is 1000007 Hz, which reads 1.00001MHz at six digits.
    EXPECT_TRUE(kept.s11().minSwr.endsWith(QStringLiteral("1.00001MHz")));
}
