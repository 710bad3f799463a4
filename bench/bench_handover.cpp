// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep store's hand-over of one 101-point segment at the start of a 10,000-segment sweep
// and at its end: an append and a continuous pass's in-place segment, with a reader holding the
// snapshot before (as a window holds the one it shows). Both must cost the same at segment 1
// and at segment 10,000.
#include "core/sweep/SweepStore.h"

#include <benchmark/benchmark.h>

namespace {

constexpr size_t kPoints = 101;
constexpr size_t kSegments = 10000;

DatapointList segment(size_t index) {
    DatapointList out;
    for (size_t i = 0; i < kPoints; ++i)
        out.emplace_back(int64_t(1000000 + (index * kPoints + i) * 1000), 0.5, -0.25);
    return out;
}

// A store holding `segments` segments of a sweep planned at kSegments.
void fill(SweepStore &store, size_t segments) {
    store.reserveSweep(kSegments * kPoints + 1000 * kPoints);
    const DatapointList s = segment(0);
    store.appendSweepData(true, s, s);
    for (size_t k = 1; k < segments; ++k)
        store.appendSweepData(false, s, s);
}

void BM_HandOverAppend(benchmark::State &state) {
    SweepStore store;
    fill(store, size_t(state.range(0)));
    const DatapointList s = segment(size_t(state.range(0)));
    SweepSnapshotPtr shown = store.snapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.appendSweepData(false, s, s));
        shown = store.snapshot();
    }
    state.counters["points"] = double(store.snapshot()->s11->size());
}
BENCHMARK(BM_HandOverAppend)->Arg(1)->Arg(kSegments)->Iterations(1000);

void BM_HandOverInPlace(benchmark::State &state) {
    SweepStore store;
    fill(store, size_t(state.range(0)));
    const DatapointList s = segment(size_t(state.range(0)) - 1);
    const size_t at = (size_t(state.range(0)) - 1) * kPoints;
    SweepSnapshotPtr shown = store.snapshot();
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.updateSweepData(at, s, s));
        shown = store.snapshot();
    }
}
BENCHMARK(BM_HandOverInPlace)->Arg(1)->Arg(kSegments);

} // namespace
