// SPDX-License-Identifier: GPL-3.0-or-later
// The sweep worker's costs: the hand-over after every segment (correct the whole accumulated
// list, copy it to the application) for a 100-segment sweep, and whole segments against
// vantrel-sim with no device delay, split into device time and hand-over time.
#include "core/app/AppState.h"
#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationStore.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

DatapointList sweepPoints(size_t n, double phase) {
    DatapointList out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
        out.emplace_back(int64_t(1000000 + i * 7900), 0.3 * std::cos(phase + double(i) * 1e-3),
                         0.3 * std::sin(phase + double(i) * 1e-3));
    return out;
}

// A calculated 10,100-point one- and two-port calibration.
std::shared_ptr<const Calibration> calibration() {
    auto cal = std::make_shared<Calibration>();
    const size_t n = 10100;
    cal->s11short = sweepPoints(n, 3.0);
    cal->s11open = sweepPoints(n, 0.1);
    cal->s11load = sweepPoints(n, 1.5);
    for (Datapoint &p : cal->s11load) {
        p.re *= 0.1;
        p.im *= 0.1;
    }
    cal->s21through = sweepPoints(n, 0.5);
    cal->s21isolation = sweepPoints(n, 2.0);
    for (Datapoint &p : cal->s21isolation) {
        p.re *= 0.01;
        p.im *= 0.01;
    }
    cal->calculateCorrections();
    return cal;
}

// Hand-over of a sweep of N segments as the worker makes it: after each segment only its 101
// new points are corrected and appended to the application's lists, so the time per segment
// stays flat as N grows (1,000 segments against 100).
void BM_HandOverSegments(benchmark::State &state) {
    AppState app;
    app.calibration.publish(calibration());
    const size_t segments = size_t(state.range(0));
    const DatapointList raw = sweepPoints(segments * 101, 0.7);
    for (auto _ : state) {
        for (size_t k = 0; k < segments; ++k) {
            DatapointList s11(raw.begin() + long(k * 101), raw.begin() + long((k + 1) * 101));
            DatapointList s21 = s11;
            auto corrected = app.worker->applyCalibration(std::move(s11), std::move(s21));
            if (!app.appendSweepData(k == 0, corrected.first, corrected.second))
                state.SkipWithError("the lists were not the sweep's");
        }
    }
    state.counters["segments"] = benchmark::Counter(double(state.iterations()) * double(segments),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HandOverSegments)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Whole segments through the worker against the simulator (no device delay).
void BM_SweepSegmentsAgainstSimulator(benchmark::State &state) {
    QTemporaryDir dir;
    QProcess sim;
    sim.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"),
              {QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4"),
               QStringLiteral("--raw"), QStringLiteral("--log"), dir.filePath("log")});
    if (!sim.waitForReadyRead(5000)) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    const QString port = QString::fromLocal8Bit(sim.readLine()).trimmed();
    AppState app;
    app.calibration.publish(calibration());
    if (!open_serial_port(app, port)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    connect_driver(app, true);
    const int segments = int(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        app.worker->stopped = false;
        app.worker->setInputs("1MHz", "900MHz", QString::number(segments));
        app.threadpool.start(app.worker.get());
        app.threadpool.waitForDone();
        total += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ms_per_segment"] = total * 1000 / (double(state.iterations()) * segments);
    close_serial_port(app);
    sim.terminate();
    sim.waitForFinished(3000);
}
BENCHMARK(BM_SweepSegmentsAgainstSimulator)->Arg(10)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
