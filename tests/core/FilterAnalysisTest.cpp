// SPDX-License-Identifier: GPL-3.0-or-later
// The rule of the first point past each crossing (CrossingRule::NearestPoint) with exact values;
// crossings between points are tested against analytic filters in FilterCrossingTest.
#include "core/analysis/FilterAnalysis.h"
#include "QtPrinters.h"
#include "core/log/Logging.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An S21 sweep with the given gains (dB) at the given frequencies (MHz).
DatapointList gains(const std::vector<std::pair<double, double>> &mhzDb) {
    DatapointList list;
    // The level sits in the second value alone: -20 dB becomes 10^(-20/20) = 0.1, with 0.0 after
    // it. Order and duplicate frequencies are kept as given, which some tests rely on.
    for (const auto &[mhz, db] : mhzDb)
        list.emplace_back(int64_t(std::llround(mhz * 1e6)), std::pow(10.0, db / 20.0), 0.0);
    return list;
}

// Rounds to whole hertz exactly as gains() does, so the integer comparison is exact. Returns the
// first match among duplicates and -1 when nothing matches, the value the tests also pass for a
// marker that is not placed.
int indexOf(const DatapointList &list, double mhz) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].freq == int64_t(std::llround(mhz * 1e6)))
            return int(i);
    return -1;
}

// The length of this list tells the analysis how many markers it may move, and its names appear in
// the messages. Moves refer to them by zero-based index, so index 0 is "Marker 1".
const QStringList kThreeMarkers = {"Marker 1", "Marker 2", "Marker 3"};

std::vector<MarkerMove> moves(std::initializer_list<std::pair<int, int64_t>> list) {
    std::vector<MarkerMove> out;
    for (const auto &[m, f] : list)
        out.push_back({m, f});
    return out;
}

// Compares the order of the moves as well as their content. The size assertion leaves this helper
// before the loop could index past the shorter list, but the calling test carries on.
void expectMoves(const FilterResult &r, const std::vector<MarkerMove> &expected) {
    ASSERT_EQ(r.moves.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(r.moves[i].marker, expected[i].marker) << "move " << i;
        EXPECT_EQ(r.moves[i].freqHz, expected[i].freqHz) << "move " << i;
    }
}

// A band pass with its peak at 6 MHz; the upper 10 dB point lies at 20 MHz (-10.5 dB) and the
// 20 dB point at 40 MHz (-20.5 dB), and no point lies 60 dB down.
const DatapointList kBandPass = gains({{1, -30},
                                       {2, -15},
                                       {3, -8},
                                       {4, -3.5},
                                       {5, -1},
                                       {6, 0},
                                       {8, -1},
                                       {10, -3.5},
                                       {15, -7},
                                       {20, -10.5},
                                       {40, -20.5},
                                       {50, -25}});

} // namespace

TEST(FilterAnalysis, BandPassFullCase) {
    // Marker 1 stands at 5 MHz (-1 dB), yet levels count from the 0 dB peak at 6 MHz. Counted from
    // the marker, the limit would be -4 dB and the lower cutoff would fall on 3 MHz instead of 4
    // MHz.
    const FilterResult r =
        analyseFilter(FilterKind::BandPass, kBandPass, kBandPass, indexOf(kBandPass, 5),
                      kThreeMarkers, CrossingRule::NearestPoint);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.result, "Analysis complete (12 points)");
    // The centre is the geometric mean of the cutoffs, sqrt(4 * 10) = 6.32456 MHz, not the
    // arithmetic 7 MHz. Q is that centre over the 6 MHz bandwidth, 1.054.
    EXPECT_EQ(r.centerFrequency, "6.32456MHz");
    EXPECT_EQ(r.bandwidth3, "6.00000MHz");
    EXPECT_EQ(r.qualityFactor, "1.05");
    EXPECT_EQ(r.bandwidth6, "12.0000MHz");

    EXPECT_EQ(r.lower.cutoff, "4.00000MHz (-3.5 dB)");
    EXPECT_EQ(r.lower.point6, "3.00000MHz");
    // The lowest point is only 30 dB down, so this value is extrapolated from the 10 dB point (2
    // MHz) and the 20 dB point (1 MHz). Five more steps of the same ratio give 2 * (1/2)^5 =
    // 0.0625 MHz; on the upper side 20 * 2^5 = 640 MHz.
    EXPECT_EQ(r.lower.point60, "62.5000kHz (derived)");
    // From -15 dB at 2 MHz to -30 dB at 1 MHz is 15 dB in one octave. Dividing by log10(2) gives
    // the 49.829 dB per decade below.
    EXPECT_EQ(r.lower.rolloffOctave, "15.0 dB / octave");
    EXPECT_EQ(r.lower.rolloffDecade, "49.829 dB / decade");

    EXPECT_EQ(r.upper.cutoff, "10.0000MHz (-3.5 dB)");
    EXPECT_EQ(r.upper.point6, "15.0000MHz");
    EXPECT_EQ(r.upper.point60, "640.000MHz (derived)");
    EXPECT_EQ(r.upper.rolloffOctave, "10.0 dB / octave");
    EXPECT_EQ(r.upper.rolloffDecade, "33.219 dB / decade");
    // Marker 2 and 3 on the cutoffs, marker 1 on the geometric centre rounded to whole Hz.
    expectMoves(r, moves({{1, 4000000}, {2, 10000000}, {0, 6324555}}));
}

TEST(FilterAnalysis, BandPassCutoffsAtNineAndElevenMegahertz) {
    // The 10 dB and 20 dB searches of each side stop at the same point (7 or 13 MHz).
    const DatapointList s21 =
        gains({{7, -30}, {8, -10}, {9, -3.5}, {10, 0}, {11, -3.5}, {12, -10}, {13, -30}});
    const FilterResult r = analyseFilter(FilterKind::BandPass, s21, s21, indexOf(s21, 10),
                                         kThreeMarkers, CrossingRule::NearestPoint);
    // Cutoffs at 9 and 11 MHz give 2 MHz of bandwidth, a centre of sqrt(99) = 9.94987 MHz and Q =
    // 4.97. The centre marker is expected at that value in whole hertz although the sweep has no
    // such point.
    EXPECT_EQ(r.bandwidth3, "2.00000MHz");
    EXPECT_EQ(r.centerFrequency, "9.94987MHz");
    EXPECT_EQ(r.qualityFactor, "4.97");
    expectMoves(r, moves({{1, 9000000}, {2, 11000000}, {0, 9949874}}));

    // With one point serving both searches there is no frequency step to divide by, so a text
    // stands in for the number.
    EXPECT_EQ(r.lower.rolloffOctave, "Not calculated");
    EXPECT_EQ(r.lower.rolloffDecade, "Not calculated");
    // The extrapolation still yields a value here: a ratio of 1 raised to any power leaves 7 MHz
    // unchanged. It is marked as derived although the sweep is only 30 dB down at that point.
    EXPECT_EQ(r.lower.point60, "7.00000MHz (derived)");
    EXPECT_EQ(r.upper.rolloffOctave, "Not calculated");
    EXPECT_EQ(r.upper.point60, "13.0000MHz (derived)");
    EXPECT_EQ(r.result, "Analysis complete (7 points)");
}

TEST(FilterAnalysis, BandPassPeakReplacesMarkerLevelAndCoarseEdgesAreReported) {
    // Marker 1 sits 2 dB below the peak; both cutoffs lie more than 4 dB down.
    const DatapointList s21 =
        gains({{1, -80}, {2, -30}, {3, -5}, {4, -2}, {5, 0}, {6, -6}, {7, -30}, {8, -80}});
    std::vector<QString> logged;
    // The handler receives records from any logger at this level, so it keeps only those of the
    // analysis. Otherwise unrelated messages could upset the count checked below.
    const int id = vlog::addHandler(vlog::Level::Debug, [&logged](const vlog::Record &rec) {
        if (rec.logger == "Vantrel.Analysis")
            logged.push_back(rec.message);
    });
    const FilterResult r = analyseFilter(FilterKind::BandPass, s21, s21, indexOf(s21, 4),
                                         kThreeMarkers, CrossingRule::NearestPoint);
    // The handler holds a reference to the local `logged`, so it has to go before that vector
    // does. Removing it ahead of the checks also covers an early return from ASSERT_EQ.
    vlog::removeHandler(id);
    EXPECT_EQ(r.lower.cutoff, "3.00000MHz (-5.0 dB)");
    EXPECT_EQ(r.upper.cutoff, "6.00000MHz (-6.0 dB)");
    // The sweep reaches -80 dB at 1 MHz, so the point is read from the data and carries no
    // "(derived)".
    EXPECT_EQ(r.lower.point60, "1.00000MHz");
    // Coarse edges do not stop the analysis: the completion line stays first and the hint is
    // appended on a second line.
    EXPECT_EQ(r.result, "Analysis complete (8 points)\n"
                        "Insufficient data for analysis. Increase segment count.");
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "Lower cutoff frequency found at -5.000000 dB - insufficient data "
                         "points for true -3 dB point.");
    EXPECT_EQ(logged[1], "Upper cutoff frequency found at -6.000000 dB - insufficient data "
                         "points for true -3 dB point.");
}

TEST(FilterAnalysis, LowPassFromMarkerOnARipple) {
    const DatapointList s21 = gains({{1, -0.5},
                                     {2, 0},
                                     {3, -1},
                                     {4, -0.2},
                                     {5, -2.5},
                                     {6, -3.2},
                                     {7, -4.5},
                                     {8, -7},
                                     {9, -12},
                                     {10, -25},
                                     {11, -61}});
    // From marker 1 at 3 MHz (-1 dB) the limit is -4 dB, which gives an initial cutoff at 7 MHz
    // (-4.5 dB). The highest point below that is 2 MHz at 0 dB, so the limit becomes -3 dB and the
    // final cutoff is 6 MHz (-3.2 dB).
    const FilterResult r = analyseFilter(FilterKind::LowPass, s21, s21, indexOf(s21, 3),
                                         kThreeMarkers, CrossingRule::NearestPoint);
    EXPECT_EQ(r.result, "Analysis complete (11 points)");
    // Marker 1 moves to the maximum below the initial cutoff; the cutoff is measured from it.
    expectMoves(r, moves({{0, 2000000}, {1, 6000000}}));
    EXPECT_EQ(r.side.cutoff, "6.00000MHz (-3.2 dB)");
    EXPECT_EQ(r.side.point6, "8.00000MHz");
    EXPECT_EQ(r.side.point60, "11.0000MHz");
    // The 10 and 20 dB points are 9 MHz (-12 dB) and 10 MHz (-25 dB), so the slope is 13 dB over
    // log10(10/9) decades, about 284.1 dB per decade or 85.5 dB per octave.
    const double decade = 13.0 / std::log10(10.0 / 9.0);
    EXPECT_EQ(r.side.rolloffDecade, places_text(decade, 3) + " dB / decade");
    EXPECT_EQ(r.side.rolloffOctave,
              places_text(13.0 / (std::log10(10.0 / 9.0) / std::log10(2.0)), 3) + " dB / octave");
}

TEST(FilterAnalysis, HighPassWhoseFirstPointIsTheSixtyDecibelPoint) {
    const DatapointList s21 =
        gains({{1, -70}, {2, -30}, {3, -12}, {4, -7}, {5, -3.5}, {6, 0}, {7, 0}});
    const FilterResult r = analyseFilter(FilterKind::HighPass, s21, s21, indexOf(s21, 7),
                                         kThreeMarkers, CrossingRule::NearestPoint);
    EXPECT_EQ(r.result, "Analysis complete (7 points)");
    // Scanning down, the highest index wins the tie between 6 and 7 MHz.
    expectMoves(r, moves({{0, 7000000}, {1, 5000000}}));
    EXPECT_EQ(r.side.cutoff, "5.00000MHz (-3.5 dB)");
    EXPECT_EQ(r.side.point6, "4.00000MHz");
    // This point has index 0, which must count as found. Code that took 0 for "no match" would
    // fall back to a derived value here.
    EXPECT_EQ(r.side.point60, "1.00000MHz");
    // The slope runs from 3 MHz (-12 dB) to 2 MHz (-30 dB): 18 dB over log2(1.5) octaves, about
    // 30.8 dB per octave.
    EXPECT_EQ(r.side.rolloffOctave,
              places_text(18.0 / (std::log10(1.5) / std::log10(2.0)), 3) + " dB / octave");
}

TEST(FilterAnalysis, BandStopFullCaseAndZeroRolloffSide) {
    const DatapointList s21 = gains({{1, 0},
                                     {2, -1},
                                     {3, -4},
                                     {4, -8},
                                     {5, -25},
                                     {6, -70},
                                     {7, -25},
                                     {8, -8},
                                     {9, -4},
                                     {10, -1},
                                     {11, 0}});
    // A band stop needs no marker 1 in the passband, so -1 is a valid location for this kind,
    // while the other three kinds stop with a message.
    const FilterResult r = analyseFilter(FilterKind::BandStop, s21, s21, -1, kThreeMarkers,
                                         CrossingRule::NearestPoint);
    EXPECT_EQ(r.result, "Analysis complete (11 points)");
    EXPECT_EQ(r.lower.cutoff, "3.00000MHz (-4.0 dB)");
    EXPECT_EQ(r.upper.cutoff, "9.00000MHz (-4.0 dB)");
    // The cutoffs at 3 and 9 MHz enclose the notch: bandwidth 6 MHz, centre sqrt(27) = 5.19615
    // MHz, Q = 0.87. The 6 dB points lie further in, at 4 and 8 MHz, so unlike in a band pass the
    // -6 dB bandwidth is the smaller one.
    EXPECT_EQ(r.bandwidth3, "6.00000MHz");
    EXPECT_EQ(r.centerFrequency, "5.19615MHz");
    EXPECT_EQ(r.qualityFactor, "0.87");
    EXPECT_EQ(r.bandwidth6, "4.00000MHz");
    EXPECT_EQ(r.lower.point6, "4.00000MHz");
    EXPECT_EQ(r.lower.point60, "6.00000MHz");
    // 10 and 20 dB down fall on the same point (5 MHz): no roll-off.
    EXPECT_EQ(r.lower.rolloffOctave, "Not calculated");
    EXPECT_EQ(r.upper.point6, "8.00000MHz");
    expectMoves(r, moves({{1, 3000000}, {2, 9000000}, {0, 5196152}}));
}

// Each row breaks off the analysis at a different step and pins the message, the unset `complete`
// flag and the number of marker moves already recorded by then.
TEST(FilterAnalysis, StopsWithTheStepsMessage) {
    struct Case {
        const char *name;
        FilterKind kind;
        std::vector<std::pair<double, double>> s21;
        double marker; // MHz; 0 = not placed
        const char *result;
        // Moves made before the stop are kept. A missing 6 dB point comes after the markers are
        // set, so it leaves 2 moves for a low pass and 3 for the band kinds; a missing cutoff
        // leaves none.
        size_t moves;
    };
    const std::vector<Case> cases = {
        {"band stop never 3 dB down",
         FilterKind::BandStop,
         {{1, 0}, {2, -2}, {3, -1}},
         0,
         "Lower cutoff location not found.",
         0},
        {"low pass never 3 dB down",
         FilterKind::LowPass,
         {{1, 0}, {2, -2}, {3, -1}},
         1,
         "Cutoff location not found.",
         0},
        {"high pass never 3 dB down",
         FilterKind::HighPass,
         {{1, 0}, {2, -2}, {3, -1}},
         3,
         "Cutoff location not found.",
         0},
        {"low pass without 6 dB",
         FilterKind::LowPass,
         {{1, 0}, {2, -4}, {3, -5}},
         1,
         "6 dB location not found.",
         2},
        {"band pass open below",
         FilterKind::BandPass,
         {{1, 0}, {2, -4}},
         1,
         "Lower cutoff location not found.",
         0},
        {"band pass open above",
         FilterKind::BandPass,
         {{1, -4}, {2, 0}},
         2,
         "Upper cutoff location not found.",
         0},
        {"band pass lower 6 dB",
         FilterKind::BandPass,
         {{1, -4}, {2, 0}, {3, -10}},
         2,
         "Lower 6 dB location not found.",
         3},
        {"band pass upper 6 dB",
         FilterKind::BandPass,
         {{1, -10}, {2, 0}, {3, -4}},
         2,
         "Upper 6 dB location not found.",
         3},
        {"band stop lower 6 dB",
         FilterKind::BandStop,
         {{1, 0}, {2, -4}, {3, 0}},
         0,
         "Lower 6 dB location not found.",
         3},
        {"low pass, marker 1 not placed",
         FilterKind::LowPass,
         {{1, 0}, {2, -10}},
         0,
         "Please place Marker 1 in the passband.",
         0},
        {"high pass, marker 1 not placed",
         FilterKind::HighPass,
         {{1, -10}, {2, 0}},
         0,
         "Please place Marker 1 in the passband.",
         0},
        {"band pass, marker 1 not placed",
         FilterKind::BandPass,
         {{1, -10}, {2, 0}},
         0,
         "Please place Marker 1 in the passband.",
         0},
        {"empty S21, low pass", FilterKind::LowPass, {}, 1, "No data to analyse.", 0},
        {"empty S21, high pass", FilterKind::HighPass, {}, 1, "No data to analyse.", 0},
        {"empty S21, band pass", FilterKind::BandPass, {}, 1, "No data to analyse.", 0},
        {"empty S21, band stop", FilterKind::BandStop, {}, 0, "No data to analyse.", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const DatapointList s21 = gains(c.s21);
        // For the empty sweeps indexOf() also returns -1, so marker 1 counts as not placed there
        // too. Their expected "No data to analyse." therefore fixes the order: the data check
        // comes before the marker check.
        const int location = c.marker > 0 ? indexOf(s21, c.marker) : -1;
        const FilterResult r =
            analyseFilter(c.kind, s21, s21, location, kThreeMarkers, CrossingRule::NearestPoint);
        EXPECT_EQ(r.result, c.result);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.moves.size(), c.moves);
    }
}

TEST(FilterAnalysis, MarkerOneOutsideTheS21ListIsNotPlaced) {
    // A location from a longer S11 list must not index past the S21 list.
    const DatapointList s21 = gains({{1, 0}, {2, -10}});
    // Index 5 with two points has to behave like -1. The single name "Marker A" shows that the
    // message quotes the list passed in, not a fixed label.
    const FilterResult r =
        analyseFilter(FilterKind::LowPass, s21, s21, 5, {"Marker A"}, CrossingRule::NearestPoint);
    EXPECT_EQ(r.result, "Please place Marker A in the passband.");
}

TEST(FilterAnalysis, TooFewMarkersMovesThoseThatExistAndSaysWhichNot) {
    const FilterResult one =
        analyseFilter(FilterKind::BandPass, kBandPass, kBandPass, indexOf(kBandPass, 5),
                      {"Marker 1"}, CrossingRule::NearestPoint);
    // With one marker only the centre is marked, since the cutoffs belong to the second and third.
    // With two, the lower cutoff is added and keeps its place ahead of the centre.
    expectMoves(one, moves({{0, 6324555}}));
    EXPECT_EQ(one.result, "Analysis complete (12 points)\n"
                          "Too few markers: Marker 2 and Marker 3 not placed.");
    // Missing markers limit only the moves; the calculated values are the same as with three.
    EXPECT_EQ(one.upper.point60, "640.000MHz (derived)");

    const FilterResult two =
        analyseFilter(FilterKind::BandPass, kBandPass, kBandPass, indexOf(kBandPass, 5),
                      {"Marker 1", "Marker 2"}, CrossingRule::NearestPoint);
    expectMoves(two, moves({{1, 4000000}, {0, 6324555}}));
    EXPECT_EQ(two.result, "Analysis complete (12 points)\n"
                          "Too few markers: Marker 3 not placed.");
}

TEST(FilterAnalysis, ZeroBandwidthAndZeroStepShowNotCalculated) {
    // One deep point: both cutoffs on it, bandwidth 0, Q undefined.
    const DatapointList dip = gains({{1, 0}, {2, -70}, {3, 0}});
    // Both cutoffs land on 2 MHz, so Q would be 2 MHz divided by 0. The bandwidth is still shown
    // as a true zero and the analysis still counts as complete.
    const FilterResult r = analyseFilter(FilterKind::BandStop, dip, dip, -1, kThreeMarkers,
                                         CrossingRule::NearestPoint);
    EXPECT_EQ(r.bandwidth3, "0.00000Hz");
    EXPECT_EQ(r.qualityFactor, "Not calculated");
    EXPECT_TRUE(r.complete);

    // The 10 and 20 dB points are different points of one frequency (a zero step).
    DatapointList flat = gains({{1, 0}, {2, -4}, {2, -7}, {2, -15}, {2, -25}});
    // The -15 and -25 dB points have different indices but both lie at 2 MHz. Comparing indices
    // alone would miss this, and log10(2/2) = 0 would end up as the divisor.
    const FilterResult z = analyseFilter(FilterKind::LowPass, flat, flat, 0, kThreeMarkers,
                                         CrossingRule::NearestPoint);
    EXPECT_EQ(z.side.rolloffOctave, "Not calculated");
    EXPECT_EQ(z.side.rolloffDecade, "Not calculated");
    EXPECT_EQ(z.side.point60, "2.00000MHz (derived)");

    // A sweep from 0 Hz: nothing to extrapolate the -60 dB point from.
    const DatapointList fromZero =
        gains({{0, -30}, {1, -15}, {2, -4}, {3, 0}, {4, -4}, {5, -8}, {6, -40}, {7, -70}});
    // Marker 1 is index 3, the 0 dB peak at 3 MHz. Below it the 10 dB point is 1 MHz (-15 dB) and
    // the 20 dB point is 0 Hz (-30 dB), whose logarithm has no finite value, so both the slope and
    // the derived point are refused.
    const FilterResult d = analyseFilter(FilterKind::BandPass, fromZero, fromZero, 3, kThreeMarkers,
                                         CrossingRule::NearestPoint);
    EXPECT_EQ(d.lower.point60, "Not calculated");
    EXPECT_EQ(d.lower.rolloffOctave, "Not calculated");
}

TEST(FilterAnalysis, RolloffBetweenTwoPoints) {
    const DatapointList s21 = gains({{20, -10.5}, {40, -20.5}});
    // Takes indices into the sweep, not frequencies, and returns the octave slope first. Here 10
    // dB over one octave gives 10 / log10(2) = 33.219 dB per decade.
    auto [octave, decade] = calculateRolloff(s21, 0, 1);
    EXPECT_DOUBLE_EQ(octave, 10.0);
    EXPECT_NEAR(decade, 33.219, 5e-4);
    // The order of the points does not matter.
    auto [octave2, decade2] = calculateRolloff(s21, 1, 0);
    EXPECT_DOUBLE_EQ(octave2, octave);
    EXPECT_DOUBLE_EQ(decade2, decade);
    // One index given twice yields a pair of zeros instead of a division by zero.
    auto [same1, same2] = calculateRolloff(s21, 1, 1);
    EXPECT_EQ(same1, 0.0);
    EXPECT_EQ(same2, 0.0);
}

TEST(FilterAnalysis, PlacesText) {
    // Values round to the nearest step at the given number of places: -3.44 gives -3.4 and
    // 12.345678 gives 12.35. 0.125 is exact in binary, so it is a real tie, unlike most decimal
    // fractions.
    EXPECT_EQ(places_text(-3.0, 1), "-3.0");
    EXPECT_EQ(places_text(-3.44, 1), "-3.4");
    EXPECT_EQ(places_text(12.345678, 2), "12.35");
    EXPECT_EQ(places_text(0.125, 2), "0.12"); // an exact tie goes to the even digit
    EXPECT_EQ(places_text(33.21928, 3), "33.219");
}

TEST(FilterAnalysis, RowsInPanelOrder) {
    const FilterResult r =
        analyseFilter(FilterKind::BandPass, kBandPass, kBandPass, indexOf(kBandPass, 5),
                      kThreeMarkers, CrossingRule::NearestPoint);
    // The rows are label and value pairs in display order. Labels repeat for the two sides, so a
    // row can be told apart only by its position, not by its label.
    const auto rows = filterRows(FilterKind::BandPass, r);
    QStringList labels;
    for (const auto &row : rows)
        labels << row.first;
    EXPECT_EQ(labels.join('|'),
              "Result:|Center frequency:|Bandwidth (-3 dB):|Quality factor:|Bandwidth (-6 dB):|"
              "Lower side:|Cutoff frequency:|-6 dB point:|-60 dB point:|Roll-off:|Roll-off:|"
              "Upper side:|Cutoff frequency:|-6 dB point:|-60 dB point:|Roll-off:|Roll-off:");
    // Row 12 is the cutoff under "Upper side:". Its 10 MHz, against 4 MHz in row 6, shows that the
    // two sides are not swapped.
    EXPECT_EQ(rows[12].second, "10.0000MHz (-3.5 dB)");
    // The filter kind alone picks the layout: the same band pass result shown as a low pass gives
    // the shorter list of 6 rows.
    EXPECT_EQ(filterRows(FilterKind::LowPass, r).size(), 6u);
}
