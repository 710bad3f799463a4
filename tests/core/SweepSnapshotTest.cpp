// SPDX-License-Identifier: GPL-3.0-or-later
// The shown sweep as immutable snapshots: a snapshot taken stays as it was while hand-overs go
// on, the store says which points changed between two snapshots, and a buffer is written again
// only once no snapshot holds it.
#include "QtPrinters.h"

#include "core/sweep/SweepStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>

namespace {

// `n` points from index `first` on, each carrying its index and `pass` in its value.
DatapointList segment(size_t first, size_t n, double pass) {
    DatapointList out;
    for (size_t i = first; i < first + n; ++i)
        out.emplace_back(int64_t(1000000 + 1000 * i), double(i), pass);
    return out;
}

TEST(SweepSnapshot, HeldSnapshotsStayAsTheyWereAndTheirBuffersAreNeverWritten) {
    SweepStore store;
    ASSERT_TRUE(store.appendSweepData(true, segment(0, 50, 0), segment(0, 50, 1)));
    const SweepSnapshotPtr held = store.snapshot();
    const DatapointList want11 = *held->s11, want21 = *held->s21;
    std::vector<const Datapoint *> later;
    for (int k = 1; k < 20; ++k) {
        ASSERT_TRUE(store.appendSweepData(false, segment(size_t(50 * k), 50, 0),
                                          segment(size_t(50 * k), 50, 1)));
        ASSERT_TRUE(store.updateSweepData(0, segment(0, 50, k), segment(0, 50, k)));
        later.push_back(store.snapshot()->s11->data());
    }
    EXPECT_EQ(*held->s11, want11);
    EXPECT_EQ(*held->s21, want21);
    for (const Datapoint *p : later)
        EXPECT_NE(p, held->s11->data());
    EXPECT_EQ(store.snapshot()->s11->size(), 1000u);
    EXPECT_GT(store.snapshot()->serial, held->serial);
}

TEST(SweepSnapshot, ReleasedBuffersAreReused) {
    SweepStore store;
    store.reserveSweep(1000);
    ASSERT_TRUE(store.appendSweepData(true, segment(0, 10, 0), segment(0, 10, 0)));
    std::vector<const Datapoint *> seen;
    for (size_t k = 1; k < 40; ++k) {
        const SweepSnapshotPtr s =
            store.appendSweepData(false, segment(10 * k, 10, 0), segment(10 * k, 10, 0));
        ASSERT_TRUE(s);
        seen.push_back(s->s11->data());
        EXPECT_EQ(*s->s11, segment(0, 10 * (k + 1), 0));
    }
    // Nobody held the earlier snapshots: the hand-overs take turns in a few buffers, and the
    // reserved room means none of them moved.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_LE(seen.size(), 3u);
}

// With no reader holding the shown lists, a hand-over writes them where they are: a sweep
// nobody looks at (the command line) needs one copy of itself, not two. A reader's snapshot
// taken in between is never written.
TEST(SweepSnapshot, WithNoReaderAHandOverWritesInPlace) {
    SweepStore store;
    store.reserveSweep(1000);
    ASSERT_TRUE(store.appendSweepData(true, segment(0, 10, 0), segment(0, 10, 0)));
    const Datapoint *first = store.snapshot()->s11->data();
    for (size_t k = 1; k < 40; ++k) {
        ASSERT_TRUE(store.appendSweepData(false, segment(10 * k, 10, 0), segment(10 * k, 10, 0)));
        ASSERT_TRUE(store.updateSweepData(0, segment(0, 10, int(k)), segment(0, 10, int(k))));
    }
    const SweepSnapshotPtr held = store.snapshot();
    EXPECT_EQ(held->s11->data(), first);
    const DatapointList want = *held->s11;
    ASSERT_TRUE(store.updateSweepData(10, segment(10, 10, 99), segment(10, 10, 99)));
    EXPECT_EQ(*held->s11, want);
    EXPECT_NE(store.snapshot()->s11->data(), first);
}

struct ChangeCase {
    const char *what;
    std::function<void(SweepStore &)> step;
    SweepChange want;
};

TEST(SweepSnapshot, ChangeBetweenSnapshotsTellsWhatAHandOverChanged) {
    const ChangeCase cases[] = {
        {"an append",
         [](SweepStore &s) {
             s.appendSweepData(false, segment(200, 100, 0), segment(200, 100, 0));
         },
         SweepChange::range(200, 300)},
        {"an in-place segment",
         [](SweepStore &s) { s.updateSweepData(100, segment(100, 100, 2), segment(100, 100, 2)); },
         SweepChange::range(100, 200)},
        {"a continuous pass wrapping round",
         [](SweepStore &s) {
             s.updateSweepData(100, segment(100, 100, 2), segment(100, 100, 2));
             s.updateSweepData(0, segment(0, 100, 3), segment(0, 100, 3));
         },
         SweepChange::range(0, 200)},
        {"nothing", [](SweepStore &) {}, SweepChange::none()},
        {"a whole hand-over",
         [](SweepStore &s) { s.saveSweep(segment(0, 200, 5), segment(0, 200, 5)); },
         SweepChange::all()},
        {"a re-correction",
         [](SweepStore &s) {
             s.recorrect([] { return std::make_pair(segment(0, 200, 6), segment(0, 200, 6)); });
         },
         SweepChange::all()},
        {"another measurement",
         [](SweepStore &s) { s.saveData(segment(0, 5, 0), segment(0, 5, 0), "file.s2p"); },
         SweepChange::all()},
        {"a new sweep",
         [](SweepStore &s) { s.appendSweepData(true, segment(0, 100, 0), segment(0, 100, 0)); },
         SweepChange::all()},
        {"too many hand-overs ago",
         [](SweepStore &s) {
             for (size_t k = 0; k <= SweepStore::kRememberedChanges; ++k)
                 s.updateSweepData(0, segment(0, 1, double(k)), segment(0, 1, double(k)));
         },
         SweepChange::all()},
    };
    for (const ChangeCase &c : cases) {
        SweepStore store;
        store.appendSweepData(true, segment(0, 100, 0), segment(0, 100, 0));
        store.appendSweepData(false, segment(100, 100, 0), segment(100, 100, 0));
        const SweepSnapshotPtr before = store.snapshot();
        c.step(store);
        const SweepSnapshotPtr after = store.snapshot();
        const SweepChange got = store.changeBetween(*before, *after);
        EXPECT_EQ(got.from, c.want.from) << c.what;
        EXPECT_EQ(got.to, c.want.to) << c.what;
        // A later snapshot never tells how to get back to an earlier one.
        if (after->serial != before->serial) {
            EXPECT_TRUE(store.changeBetween(*after, *before).whole()) << c.what;
        }
    }
}

TEST(SweepSnapshot, ARecorrectionKeepsTheMeasurementAndTheWorkersHandOvers) {
    SweepStore store;
    store.appendSweepData(true, segment(0, 10, 0), segment(0, 10, 0));
    const quint64 generation = store.dataGeneration();
    store.recorrect([] { return std::make_pair(segment(0, 10, 7), segment(0, 10, 7)); });
    EXPECT_EQ(store.dataGeneration(), generation);
    ASSERT_TRUE(store.appendSweepData(false, segment(10, 10, 0), segment(10, 10, 0)));
    const SweepSnapshotPtr now = store.snapshot();
    ASSERT_EQ(now->s11->size(), 20u);
    EXPECT_EQ((*now->s11)[0].im, 7.0);
    // Nothing to correct: nothing published.
    const quint64 serial = now->serial;
    store.recorrect([] { return std::pair<DatapointList, DatapointList>(); });
    EXPECT_EQ(store.snapshot()->serial, serial);
}

TEST(SweepSnapshot, AReaderThreadNeverSeesHalfAHandOver) {
    SweepStore store;
    constexpr size_t kPoints = 20, kSegments = 200;
    store.reserveSweep(kPoints * kSegments);
    store.appendSweepData(true, segment(0, kPoints, 0), segment(0, kPoints, 0));
    std::atomic<bool> done{false};
    std::atomic<long> checked{0};
    std::thread reader([&] {
        SweepSnapshotPtr last = store.snapshot();
        while (!done.load()) {
            const SweepSnapshotPtr now = store.snapshot();
            const DatapointList &a = *now->s11, &b = *now->s21;
            ASSERT_EQ(a.size(), b.size());
            ASSERT_EQ(a.size() % kPoints, 0u);
            for (size_t i = 0; i < a.size(); ++i) {
                ASSERT_EQ(a[i].re, double(i));
                // Both lists of one hand-over come from the same pass.
                ASSERT_EQ(a[i].im, b[i].im);
            }
            // Outside the change, the newer snapshot holds what the older one held.
            const SweepChange change = store.changeBetween(*last, *now);
            const size_t common = std::min(last->s11->size(), a.size());
            for (size_t i = 0; i < common; ++i)
                if (i < change.from || i >= change.to) {
                    ASSERT_EQ((*last->s11)[i], a[i]) << i;
                }
            last = now;
            ++checked;
        }
    });
    // The writer goes on only once the reader has checked more: on a loaded machine it might
    // otherwise hand everything over before the reader ran at all.
    const auto readerCaughtUp = [&](long before) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (checked.load() <= before && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };
    readerCaughtUp(0);
    for (size_t k = 1; k < kSegments; ++k) {
        if (k == kSegments / 2)
            readerCaughtUp(checked.load());
        store.appendSweepData(false, segment(k * kPoints, kPoints, 0),
                              segment(k * kPoints, kPoints, 0));
        const size_t at = (k * 7 % (k + 1)) * kPoints;
        store.updateSweepData(at, segment(at, kPoints, double(k)), segment(at, kPoints, double(k)));
    }
    readerCaughtUp(checked.load());
    for (int pass = 1; pass < 4; ++pass)
        for (size_t k = 0; k < kSegments; ++k)
            store.updateSweepData(k * kPoints, segment(k * kPoints, kPoints, pass),
                                  segment(k * kPoints, kPoints, pass));
    done = true;
    reader.join();
    EXPECT_GT(checked.load(), 0);
    EXPECT_EQ(*store.snapshot()->s11, segment(0, kPoints * kSegments, 3));
}

} // namespace

namespace {

// The store moves values, it never looks at them: NaN, infinities, exact zeros and values just
// over 1 come out bit for bit as they went in, through every kind of hand-over.
TEST(SweepSnapshot, OddValuesPassThroughEveryHandOverUnchanged) {
    const double odd[] = {std::nan(""),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          0.0,
                          -0.0,
                          std::nextafter(1.0, 2.0)};
    DatapointList s;
    for (size_t i = 0; i < std::size(odd); ++i)
        s.emplace_back(int64_t(1000000 + i), odd[i], odd[std::size(odd) - 1 - i]);
    const auto same = [&](const DatapointList &got) {
        ASSERT_EQ(got.size() % s.size(), 0u);
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(std::memcmp(&got[i], &s[i % s.size()], sizeof(Datapoint)), 0) << i;
    };
    SweepStore store;
    store.appendSweepData(true, s, s);
    store.appendSweepData(false, s, s);
    store.updateSweepData(s.size(), s, s);
    same(*store.snapshot()->s11);
    same(*store.snapshot()->s21);
    store.saveData(DatapointList(s), DatapointList(s), QStringLiteral("odd.s2p"));
    same(*store.snapshot()->s11);
    store.recorrect([&] { return std::make_pair(s, s); });
    same(*store.snapshot()->s21);
}

} // namespace
