// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of one TDR window update (the profile of a sweep, both length labels and the updated
// signal) at the sizes of one segment and of a 100-segment sweep, and of the bare computation.
#include "core/analysis/TDRProfile.h"
#include "core/analysis/TimeGate.h"
#include "gui/analysis/TDRWindow.h"
#include "gui/app/Vantrel.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench_tdr";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir config; // never touch the user's settings
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *a;
}

// An open cable of 15 m (velocity factor 0.66) swept from 1 MHz (or from one step, as the
// low-pass modes want).
DatapointList cable(int n, bool fromStep = false) {
    const double tau = 15.0 / (0.66 * 299792458.0);
    const int64_t step = 900000000 / n;
    DatapointList list;
    list.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int64_t f = (fromStep ? step : 1000000) + step * i;
        const auto g = std::polar(1.0, -4.0 * M_PI * double(f) * tau);
        list.emplace_back(f, g.real(), g.imag());
    }
    return list;
}

void BM_UpdateTDR(benchmark::State &state) {
    app();
    Vantrel window;
    window.saveData(cable(int(state.range(0))), {}, QStringLiteral("bench"));
    auto *tdr = static_cast<TDRWindow *>(window.tdr_window);
    for (auto _ : state)
        tdr->updateTDR();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateTDR)->Arg(101)->Arg(10100)->Unit(benchmark::kMicrosecond);

void BM_TDRProfile(benchmark::State &state) {
    const DatapointList s11 = cable(int(state.range(0)));
    TDRProfile profile;
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.compute(s11, 0.66));
}
BENCHMARK(BM_TDRProfile)->Arg(101)->Arg(10100)->Unit(benchmark::kMicrosecond);

} // namespace

// The low-pass modes: extrapolation to 0 Hz, spline resampling and the real transform.
void BM_TDRProfileLowpassStep(benchmark::State &state) {
    const DatapointList s11 = cable(int(state.range(0)), true);
    TDRProfile profile;
    const TDRProfile::Settings how{TDMode::LowpassStep, {TDWindowShape::Kaiser, 6.0}};
    if (profile.compute(s11, 0.66, how) != TDRProfile::Status::Computed)
        state.SkipWithError("the sweep was not taken for a low-pass transform");
    for (auto _ : state)
        benchmark::DoNotOptimize(profile.compute(s11, 0.66, how));
}
BENCHMARK(BM_TDRProfileLowpassStep)->Arg(101)->Arg(10100)->Unit(benchmark::kMicrosecond);

// "Apply gate": four transforms of at least 16384 points and the normalisation.
void BM_TimeGate(benchmark::State &state) {
    const DatapointList s11 = cable(int(state.range(0)));
    const TimeGate gate = TimeGate::fromCentreSpan(2 * 15.0 / (0.66 * 299792458.0), 20e-9,
                                                   {TDWindowShape::Kaiser, 6.0});
    for (auto _ : state)
        benchmark::DoNotOptimize(time_gate_apply(s11, gate));
}
BENCHMARK(BM_TimeGate)->Arg(1001)->Arg(10100)->Unit(benchmark::kMicrosecond);
