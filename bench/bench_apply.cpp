// SPDX-License-Identifier: GPL-3.0-or-later
// What the GUI thread does when the calibration window applies a calibration to a large sweep:
// the fit check, the computation of the error terms and the re-correction of the worker's raw
// lists (held under the data lock, so the sweep thread waits that long).
#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"
#include "core/sweep/SweepWorker.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr size_t points = 10100; // 100 segments of 101 points

Calibration captured() {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> small(-0.05, 0.05);
    Calibration cal;
    for (size_t i = 0; i < points; ++i) {
        const int64_t f = 50000 + int64_t(i) * 89100;
        cal.s11short.emplace_back(f, -0.95 + small(rng), small(rng));
        cal.s11open.emplace_back(f, 0.93 + small(rng), small(rng));
        cal.s11load.emplace_back(f, 0.02 + small(rng), small(rng));
        cal.s21through.emplace_back(f, 0.9 + small(rng), small(rng));
        cal.s21isolation.emplace_back(f, 0.001, small(rng) * 0.01);
    }
    return cal;
}

DatapointList sweep() {
    DatapointList out;
    for (size_t i = 0; i < points; ++i)
        out.emplace_back(50000 + int64_t(i) * 89100 + 30000, 0.3, -0.2);
    return out;
}

void BM_FitCheck(benchmark::State &state) {
    const Calibration cal = captured();
    const DatapointList raw = sweep();
    for (auto _ : state)
        benchmark::DoNotOptimize(calibration_fit_problems(cal, raw));
}

void BM_CalculateCorrections(benchmark::State &state) {
    const Calibration cal = captured();
    for (auto _ : state) {
        Calibration copy = cal;
        benchmark::DoNotOptimize(copy.calculateCorrections());
    }
}

// The re-correction of a whole stored sweep (S11 and S21) with the offset delay set.
void BM_ReapplyToStoredSweep(benchmark::State &state) {
    AppState app;
    Calibration cal = captured();
    cal.calculateCorrections();
    app.calibration.publish(std::move(cal));
    app.worker->offsetDelay = 25e-12;
    const DatapointList raw = sweep();
    for (auto _ : state) {
        auto corrected = app.worker->applyCalibration(raw, raw);
        benchmark::DoNotOptimize(corrected.first.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));
}

} // namespace

BENCHMARK(BM_FitCheck)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalculateCorrections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReapplyToStoredSweep)->Unit(benchmark::kMillisecond);
