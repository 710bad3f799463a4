// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPrinters.h"
#include "core/analysis/PeakSearch.h"
#include "core/analysis/VswrSections.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

// Puts value i at (i + 1) MHz. The expected frequencies in the tests below rest on this: index 3
// is 4 MHz.
DatapointList points(const std::vector<std::complex<double>> &values) {
    DatapointList list;
    int64_t f = 1000000;
    for (const auto &v : values) {
        list.emplace_back(f, v.real(), v.imag());
        f += 1000000;
    }
    return list;
}

// A reflection list with the given VSWRs (a negative one means |gamma| above 1).
DatapointList vswrs(const std::vector<double> &values) {
    std::vector<std::complex<double>> gammas;
    // Inverts VSWR = (1 + g) / (1 - g): 1.5 gives a gamma of 0.2, and -3 gives 2.
    for (double v : values)
        gammas.emplace_back((v - 1.0) / (v + 1.0), 0.0);
    return points(gammas);
}

// Flattens the rows to one text, so that a single comparison covers their order, labels, values
// and separators.
QString rowsText(const std::vector<PanelRow> &rows) {
    QStringList out;
    for (const PanelRow &r : rows) {
        if (r.kind == PanelRow::Separator)
            out << "---";
        else if (r.kind == PanelRow::Text)
            out << r.label;
        else
            out << r.label + ": " + r.value;
    }
    return out.join('\n');
}

} // namespace

TEST(PeakSearch, EachSourceHighestAndLowestFirstOccurrence) {
    // VSWR 3, 1, 3, 1.5, 1.5, 1; resistance 150, 50, 16.667, 46.154, 46.154, 50; reactance 0,
    // 0, 0, 19.231, -19.231, 0.
    const DatapointList s11 = points({0.5, 0.0, -0.5, {0, 0.2}, {0, -0.2}, 0.0});
    const DatapointList s21 = points({0.5, 0.1, 0.1, 0.01, 0.5, 0.01});
    struct Case {
        PeakSource source;
        bool highest;
        int index;
        const char *value;
    };
    // Equal extremes go to the first of them: VSWR 3 occurs at indices 0 and 2 and is found at 0,
    // VSWR 1 at 1 and 5 and is found at 1. The gain of 0.5 is -6.021 dB, found at 0 and not at 4.
    // Values show at most three decimals and at least one.
    const std::vector<Case> cases = {
        {PeakSource::Vswr, true, 0, "3.0"},
        {PeakSource::Vswr, false, 1, "1.0"},
        {PeakSource::Resistance, true, 0, "150.0 \u2126"},
        {PeakSource::Resistance, false, 2, "16.667 \u2126"},
        {PeakSource::Reactance, true, 3, "19.231 \u2126"},
        {PeakSource::Reactance, false, 4, "-19.231 \u2126"},
        {PeakSource::Gain, true, 0, "-6.021 dB"},
        {PeakSource::Gain, false, 3, "-40.0 dB"},
    };
    for (const Case &c : cases) {
        // Source and direction together give each case its own number in a failure message.
        SCOPED_TRACE(int(c.source) * 2 + c.highest);
        const PeakResult r = peakSearch(s11, s21, c.source, c.highest);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.freqHz, 1000000 * (c.index + 1));
        EXPECT_EQ(r.frequencyText, QString("%1.00000MHz").arg(c.index + 1));
        EXPECT_EQ(r.valueText, QString::fromUtf8(c.value));
    }
}

TEST(PeakSearch, NotchFrequencyFromLowestGain) {
    std::vector<std::complex<double>> s21;
    // The dip of 0.001 at index 13 is -60 dB at 14 MHz. The other values fall slowly away from it,
    // to 0.77 at the first point, so none comes near.
    for (int i = 0; i < 21; ++i)
        s21.emplace_back(i == 13 ? 0.001 : 0.9 - 0.01 * std::abs(i - 13), 0.0);
    const PeakResult r = peakSearch(points(s21), points(s21), PeakSource::Gain, false);
    EXPECT_EQ(r.freqHz, 14000000);
    EXPECT_EQ(r.valueText, "-60.0 dB");
}

TEST(PeakSearch, EmptyListFindsNothing) {
    EXPECT_FALSE(peakSearch({}, {}, PeakSource::Vswr, true).found);
    // S11 present but no S21: the gain search has nothing to look at.
    EXPECT_FALSE(peakSearch(points({0.5}), {}, PeakSource::Gain, true).found);
}

TEST(VswrAnalysis, AllBelowEndsBeforeTheLastPoint) {
    // All five points are below 1.5, yet the section ends at index 3: the last point of a sweep is
    // left out. The span is therefore 4 - 1 = 3 MHz.
    const DatapointList s11 = vswrs({1.2, 1.1, 1.3, 1.1, 1.2});
    const auto sections = vswrSections(s11, 1.5);
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].start, 0);
    EXPECT_EQ(sections[0].minimum, 1); // the first of the equal minima
    EXPECT_EQ(sections[0].end, 3);
    EXPECT_EQ(rowsText(vswrRows(s11, 1.5)), "Start: 1.00000MHz\n"
                                            "Minimum: 2.00000MHz (1.1)\n"
                                            "End: 4.00000MHz\n"
                                            "Span: 3.00000MHz");
}

TEST(VswrAnalysis, MoreThanThreeDipsShowsTheLowestThreeLowestFirst) {
    // The five dips lie at 2, 4 to 5, 7, 9 and 11 MHz with minima 1.30, 1.10, 1.40, 1.20 and 1.05.
    // The three lowest are shown in the order 1.05, 1.10, 1.20. A dip of one point becomes a low
    // spot line, a wider one gets start, minimum, end and span.
    const DatapointList s11 = vswrs({2, 1.30, 2, 1.10, 1.12, 2, 1.40, 2, 1.20, 2, 1.05, 2});
    EXPECT_EQ(vswrSections(s11, 1.5).size(), 5u);
    EXPECT_EQ(rowsText(vswrRows(s11, 1.5)), "<b>More than 3 dips found. Lowest shown.</b>\n"
                                            "Low spot: 11.0000MHz\n"
                                            "---\n"
                                            "Start: 4.00000MHz\n"
                                            "Minimum: 4.00000MHz (1.1)\n"
                                            "End: 5.00000MHz\n"
                                            "Span: 1.00000MHz\n"
                                            "---\n"
                                            "Low spot: 9.00000MHz");
}

TEST(VswrAnalysis, EqualMinimaKeepFrequencyOrder) {
    // The dips at 4 and 8 MHz share 1.1, those at 2 and 6 MHz share 1.2. Sorting by minimum must
    // keep equal ones in frequency order, so the third place goes to 2 MHz and 6 MHz drops out.
    const DatapointList s11 = vswrs({2, 1.2, 2, 1.1, 2, 1.2, 2, 1.1, 2});
    const auto rows = vswrRows(s11, 1.5);
    EXPECT_EQ(rowsText(rows), "<b>More than 3 dips found. Lowest shown.</b>\n"
                              "Low spot: 4.00000MHz\n---\n"
                              "Low spot: 8.00000MHz\n---\n"
                              "Low spot: 2.00000MHz");
}

TEST(VswrAnalysis, SingleLowSpotHasNoSeparator) {
    // Separators stand only between dips, and the heading appears only above three of them.
    EXPECT_EQ(rowsText(vswrRows(vswrs({2, 1.2, 2}), 1.5)), "Low spot: 2.00000MHz");
}

TEST(VswrAnalysis, NothingBelowTheLimit) {
    const DatapointList s11 = vswrs({1.2, 1.0, 1.3});
    // The comparison is strict: a VSWR of exactly 1.0 is not below a limit of 1.0.
    EXPECT_EQ(rowsText(vswrRows(s11, 1.0)), "No areas found with VSWR below 1.0.");
    EXPECT_EQ(rowsText(vswrRows({}, 1.5)), "No areas found with VSWR below 1.5.");
    // The limit is written with the decimals it needs, but with one at least, as in 1.0 above.
    EXPECT_EQ(rowsText(vswrRows({}, 1.25)), "No areas found with VSWR below 1.25.");
    // Only the last point is below: it never counts.
    EXPECT_EQ(rowsText(vswrRows(vswrs({2, 2, 1.1}), 1.5)), "No areas found with VSWR below 1.5.");
}

TEST(VswrAnalysis, UnityAndAboveAreNeverBelow) {
    // |gamma| >= 1 is infinite VSWR: neither a dip nor the lowest.
    const DatapointList s11 = points({0.9, 1.5, 1 + 1e-7, 0.9});
    // The plain formula would give 2.5 / -0.5 = -5 here, which would pass as below any ordinary
    // limit.
    EXPECT_EQ(s11[1].vswr(), INFINITY);
    EXPECT_EQ(rowsText(vswrRows(s11, 1.0)), "No areas found with VSWR below 1.0.");
    // A gamma of 0.9 is a VSWR of 19, below 25, at the first and the last point. The last never
    // counts, so one low spot is left.
    EXPECT_EQ(rowsText(vswrRows(s11, 25)), "Low spot: 1.00000MHz");
}

// Missing points (NaN) never win; an exact zero S21 is the lowest gain (-inf dB) even when it
// comes first; |S11| at or above 1 is the highest VSWR (inf) and never the lowest.
TEST(PeakSearch, EdgeValues) {
    const double nan = NAN;
    // A NaN in either part makes the point missing, hence one of each kind at the two ends.
    const DatapointList s11 = points({{nan, 0}, 0.5, 1 + 1e-7, 0.2, {0, nan}});
    const DatapointList zeroFirst = points({0.0, 0.5, {nan, nan}, 0.1, 0.9});
    const DatapointList nanFirst = points({{nan, 1}, 0.5, 0.0, 0.1, 0.9});
    struct Case {
        const char *name;
        // Only a reference is held, so the lists above must outlive the cases.
        const DatapointList &s21;
        PeakSource source;
        bool highest;
        int index;
        const char *value;
    };
    // A search that took the first point as its starting best would stay stuck on a NaN, since
    // every comparison with NaN is false; nanFirst guards against that. The zero in zeroFirst does
    // the same for a real -inf dB, which must win the lowest search and lose the highest.
    const std::vector<Case> cases = {
        // VSWR of 0.2 is 1.5 exactly; of 0.5 is 3.
        {"lowest vswr", zeroFirst, PeakSource::Vswr, false, 3, "1.5"},
        {"highest vswr", zeroFirst, PeakSource::Vswr, true, 2, "inf"},
        {"lowest gain: the zero", zeroFirst, PeakSource::Gain, false, 0, "-inf dB"},
        // 20 log10 0.9 = -0.91515 dB.
        {"highest gain past the zero", zeroFirst, PeakSource::Gain, true, 4, "-0.915 dB"},
        {"a missing first point never wins", nanFirst, PeakSource::Gain, true, 4, "-0.915 dB"},
        {"zero after a missing point", nanFirst, PeakSource::Gain, false, 2, "-inf dB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PeakResult r = peakSearch(s11, c.s21, c.source, c.highest);
        ASSERT_TRUE(r.found);
        EXPECT_EQ(r.index, c.index);
        EXPECT_EQ(r.valueText, QString::fromUtf8(c.value));
    }
    // The lists aren't empty, but without one usable value the search must still report nothing
    // found.
    const DatapointList allMissing = points({{nan, 0}, {0, nan}});
    EXPECT_FALSE(peakSearch(allMissing, allMissing, PeakSource::Vswr, true).found);
}

TEST(VswrAnalysis, MissingPointsDoNotSplitADip) {
    // VSWR 3, 1.5, (missing), 1.5, 3, 3: one dip from 2 to 4 MHz.
    const DatapointList s11 = points({0.5, 0.2, {NAN, 0}, 0.2, 0.5, 0.5});
    // A split at the missing 3 MHz point would give two low spots, at 2 and 4 MHz. The two minima
    // are equal, so the first is named.
    EXPECT_EQ(rowsText(vswrRows(s11, 2.0)),
              "Start: 2.00000MHz\nMinimum: 2.00000MHz (1.5)\nEnd: 4.00000MHz\nSpan: "
              "2.00000MHz");
}
