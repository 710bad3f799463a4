// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/Calibration.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Measures how long it takes to correct a whole sweep, point by point, with error terms computed
// beforehand. The two-port cases share one timed loop and differ only in the frequency order of
// the calibration they build; the one-port case builds its own data and corrects S11 alone.
// Building the lists and calculating the corrections happen before the timed loops, so only the
// lookups, the arithmetic and the writing of results count.
constexpr size_t points = 10100; // 100 segments of 101 points

// A two-port calibration over 50 kHz .. 900 MHz; `ascending` false shuffles its frequencies,
// which forces the linear nearest-point scan.
Calibration make_calibration(bool ascending) {
    // The fixed seed gives each run of a given build the same noise, so timings compare like with
    // like.
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> small(-0.05, 0.05);
    Calibration cal;
    for (size_t i = 0; i < points; ++i) {
        // The last point, i = 10099, lies at 50000 + 10099 * 89100 = 899870900 Hz.
        const int64_t f = 50000 + int64_t(i) * 89100;
        cal.s11short.emplace_back(f, -0.95 + small(rng), small(rng));
        cal.s11open.emplace_back(f, 0.93 + small(rng), small(rng));
        cal.s11load.emplace_back(f, 0.02 + small(rng), small(rng));
        cal.s21through.emplace_back(f, 0.9 + small(rng), small(rng));
        cal.s21isolation.emplace_back(f, 0.001, small(rng) * 0.01);
    }
    if (!ascending) {
        // Each entry carries its own frequency, so shuffling changes the order of the list but not
        // which value belongs to which frequency.
        std::shuffle(cal.s11short.begin(), cal.s11short.end(), rng);
        // Puts the through list out of order too; its values are then those of the short.
        cal.s21through = cal.s11short;
    }
    cal.calculateCorrections();
    return cal;
}

// A sweep whose points fall between the calibration points.
DatapointList make_sweep() {
    // The 30 kHz offset is under half the 89.1 kHz step: the first point, 80000 Hz, sits between
    // 50000 and 139100 and is nearer the lower. The last lies 30 kHz beyond the calibration's end.
    DatapointList sweep;
    for (size_t i = 0; i < points; ++i)
        sweep.emplace_back(50000 + int64_t(i) * 89100 + 30000, 0.3, -0.2);
    return sweep;
}

void correct_sweep(benchmark::State &state, bool ascending) {
    const Calibration cal = make_calibration(ascending);
    const DatapointList s11 = make_sweep();
    const DatapointList s21 = s11;
    // Sized up front, so the timed loop assigns by index and never grows a list.
    DatapointList out11(points), out21(points);
    for (auto _ : state) {
        for (size_t i = 0; i < points; ++i) {
            const auto c11 = cal.correct11(s11[i].re, s11[i].im, s11[i].freq);
            const auto c21 = cal.correct21(s21[i].re, s21[i].im, s21[i].freq);
            out11[i] = Datapoint(s11[i].freq, c11.first, c11.second);
            out21[i] = Datapoint(s21[i].freq, c21.first, c21.second);
        }
        // Without a visible use of the results, the compiler could drop the work being timed.
        benchmark::DoNotOptimize(out11.data());
        benchmark::DoNotOptimize(out21.data());
    }
    // A point counts once although it gets both an S11 and an S21 correction.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points)); // points per second
}

void BM_CorrectSweepAscendingCalibration(benchmark::State &state) { correct_sweep(state, true); }
void BM_CorrectSweepUnsortedCalibration(benchmark::State &state) { correct_sweep(state, false); }

// A one-port calibration (short, open, load) on the sweep's own frequencies applied to S11
// alone: what scikit-rf's OnePort.apply_cal does for a one-port network.
void BM_CorrectOnePort(benchmark::State &state) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> small(-0.05, 0.05);
    Calibration cal;
    DatapointList s11;
    for (size_t i = 0; i < points; ++i) {
        const int64_t f = 50000 + int64_t(i) * 89100;
        cal.s11short.emplace_back(f, -0.95 + small(rng), small(rng));
        cal.s11open.emplace_back(f, 0.93 + small(rng), small(rng));
        cal.s11load.emplace_back(f, 0.02 + small(rng), small(rng));
        s11.emplace_back(f, 0.3 + small(rng), -0.2 + small(rng));
    }
    // Must succeed before the timed loop starts; the S21 lists stay empty here, as only S11 is
    // corrected.
    if (!cal.calculateCorrections().first) {
        state.SkipWithError("one-port calibration failed");
        return;
    }
    DatapointList out(points);
    for (auto _ : state) {
        for (size_t i = 0; i < points; ++i) {
            const auto c = cal.correct11(s11[i].re, s11[i].im, s11[i].freq);
            out[i] = Datapoint(s11[i].freq, c.first, c.second);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points));
}

} // namespace

BENCHMARK(BM_CorrectOnePort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectSweepAscendingCalibration)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CorrectSweepUnsortedCalibration)->Unit(benchmark::kMillisecond);
