// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep worker's hand-overs to the application state: a first segment replaces the shown
// lists, later ones are appended, a continuous pass replaces its segment in place, and once
// something else was saved (a loaded file, a calibration's result) they change nothing and say
// so, so the worker hands over its whole lists instead.
#include "QtPrinters.h"

#include "core/app/AppState.h"

#include <gtest/gtest.h>

namespace {

// `n` points from `firstHz` on, 1 kHz apart, with `value` as their real part.
DatapointList points(int64_t firstHz, int n, double value) {
    DatapointList out;
    for (int i = 0; i < n; ++i)
        out.emplace_back(firstHz + 1000 * i, value, -value);
    return out;
}

DatapointList concat(DatapointList a, const DatapointList &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Shown {
    DatapointList s11, s21;
};

Shown shown(AppState &app) {
    std::lock_guard<std::mutex> lock(app.dataLock);
    return {app.data, app.data21};
}

TEST(AppStateHandOver, FirstSegmentReplacesAndLaterOnesAppend) {
    AppState app;
    app.saveData(points(5000000, 7, 0.9), points(5000000, 7, 0.8), QStringLiteral("old.s2p"));
    const DatapointList a11 = points(1000000, 101, 0.1), a21 = points(1000000, 101, 0.2);
    const DatapointList b11 = points(1101000, 101, 0.3), b21 = points(1101000, 101, 0.4);
    app.setSweepTitle(QStringLiteral("Antenna"));

    ASSERT_TRUE(app.appendSweepData(true, a11, a21));
    EXPECT_EQ(shown(app).s11, a11);
    EXPECT_EQ(shown(app).s21, a21);
    EXPECT_TRUE(app.sweepSource().startsWith(QStringLiteral("Antenna ")));

    ASSERT_TRUE(app.appendSweepData(false, b11, b21));
    EXPECT_EQ(shown(app).s11, concat(a11, b11));
    EXPECT_EQ(shown(app).s21, concat(a21, b21));

    // A new sweep's first segment starts the lists again.
    ASSERT_TRUE(app.appendSweepData(true, b11, b21));
    EXPECT_EQ(shown(app).s11, b11);
    EXPECT_EQ(shown(app).s21, b21);
}

TEST(AppStateHandOver, ContinuousSegmentReplacesItsPointsInPlace) {
    AppState app;
    const DatapointList a11 = points(1000000, 202, 0.1), a21 = points(1000000, 202, 0.2);
    ASSERT_TRUE(app.appendSweepData(true, a11, a21));
    const DatapointList n11 = points(1101000, 101, 0.5), n21 = points(1101000, 101, 0.6);

    ASSERT_TRUE(app.updateSweepData(101, n11, n21));
    DatapointList want11 = a11, want21 = a21;
    std::copy(n11.begin(), n11.end(), want11.begin() + 101);
    std::copy(n21.begin(), n21.end(), want21.begin() + 101);
    EXPECT_EQ(shown(app).s11, want11);
    EXPECT_EQ(shown(app).s21, want21);

    // A segment reaching past the shown lists has no place there: nothing changes.
    EXPECT_FALSE(app.updateSweepData(102, n11, n21));
    EXPECT_FALSE(app.updateSweepData(0, points(1000000, 203, 0.7), n21));
    EXPECT_EQ(shown(app).s11, want11);
    EXPECT_EQ(shown(app).s21, want21);
}

TEST(AppStateHandOver, ListsSavedByOthersAreLeftAloneUntilTheWholeSweepComes) {
    AppState app;
    const DatapointList a11 = points(1000000, 101, 0.1), a21 = points(1000000, 101, 0.2);
    const DatapointList b11 = points(1101000, 101, 0.3), b21 = points(1101000, 101, 0.4);
    ASSERT_TRUE(app.appendSweepData(true, a11, a21));

    // Someone else's data (a loaded file) replaces the sweep between two segments.
    const DatapointList f11 = points(7000000, 5, 0.9), f21 = points(7000000, 5, 0.8);
    app.saveData(f11, f21, QStringLiteral("/tmp/loaded.s2p"));
    EXPECT_FALSE(app.appendSweepData(false, b11, b21));
    EXPECT_FALSE(app.updateSweepData(0, points(7000000, 5, 0.5), points(7000000, 5, 0.5)));
    EXPECT_EQ(shown(app).s11, f11);
    EXPECT_EQ(shown(app).s21, f21);
    EXPECT_EQ(app.sweepSource(), QStringLiteral("/tmp/loaded.s2p"));

    // The worker's fallback: its whole lists, from which later segments go on.
    app.saveSweep(concat(a11, b11), concat(a21, b21));
    EXPECT_EQ(shown(app).s11, concat(a11, b11));
    EXPECT_NE(app.sweepSource(), QStringLiteral("/tmp/loaded.s2p"));
    const DatapointList c11 = points(1202000, 101, 0.5), c21 = points(1202000, 101, 0.6);
    ASSERT_TRUE(app.appendSweepData(false, c11, c21));
    EXPECT_EQ(shown(app).s11, concat(concat(a11, b11), c11));
    EXPECT_EQ(shown(app).s21, concat(concat(a21, b21), c21));
    ASSERT_TRUE(app.updateSweepData(0, b11, b21));
    EXPECT_EQ(shown(app).s11.front(), b11.front());
}

} // namespace

namespace {

TEST(AppStateHandOver, ListsGivenAwayAreMovedInNotCopied) {
    AppState app;
    DatapointList s11 = points(1000000, 1000, 0.1), s21 = points(1000000, 1000, 0.2);
    const Datapoint *const at11 = s11.data();
    const Datapoint *const at21 = s21.data();
    app.saveData(std::move(s11), std::move(s21), QStringLiteral("file.s2p"));
    std::lock_guard<std::mutex> lock(app.dataLock);
    EXPECT_EQ(app.data.get().data(), at11);
    EXPECT_EQ(app.data21.get().data(), at21);
    EXPECT_EQ(app.data.size(), 1000u);
}

} // namespace
