// SPDX-License-Identifier: GPL-3.0-or-later
// How close the serial link gets to the analyser's own speed, against vantrel-sim: connecting
// (flush, info, version, help, then the window's info and frequencies), segments that cost the
// analyser no measuring time, a 10-segment sweep whose every scan takes 300 ms, and the same
// 1,010 points from a V2-class analyser measuring 10 ms per point, and the V2 boards at their
// largest: ten 1024-point segments on a V2_2 (each a slow first pass) and 16,384 points in one
// segment on a Plus4.
#include "BenchSim.h"
#include "core/app/AppState.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/sweep/SweepWorker.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

// A simulator started with `args` for one benchmark, with its terminal path.

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Connecting as the main window does, timed from the open port to the frequency list.
void BM_Connect(benchmark::State &state) {
    BenchSim sim;
    AppState app;
    double total = 0;
    for (auto _ : state) {
        if (!open_serial_port(app, sim.port)) {
            state.SkipWithError("cannot open the simulator's port");
            return;
        }
        const auto start = Clock::now();
        connect_driver(app, true);
        app.vna->readFirmware();
        if (app.vna->readFrequencies().size() != 101)
            state.SkipWithError("no frequencies");
        total += secondsSince(start);
        close_serial_port(app);
    }
    state.counters["connect_ms"] = total * 1000 / double(state.iterations());
}
BENCHMARK(BM_Connect)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs the worker over `segments` segments and returns the wall time in seconds.
double sweepSeconds(AppState &app, int segments, int points) {
    const auto start = Clock::now();
    app.worker->stopped = false;
    app.worker->pointsPerSegment = points;
    app.worker->setInputs(QStringLiteral("1MHz"), QStringLiteral("900MHz"),
                          QString::number(segments));
    app.threadpool.start(app.worker.get());
    app.threadpool.waitForDone();
    return secondsSince(start);
}

// A whole sweep through the worker against a simulator whose scans take `scanMs` each;
// reports the time per segment and the ratio to the analyser's own measuring time.
// `scanMs` is per 101 points.
// `deviceSeconds`, when given, is the analyser's own time for the sweep.
void sweepAgainst(benchmark::State &state, int scanMs, int segments, int linkBytesPerS = 0,
                  const QStringList &model = {}, int points = 101, double deviceSeconds = 0) {
    BenchSim sim(QStringList{QStringLiteral("--scan-ms"), QString::number(scanMs),
                             QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4"),
                             QStringLiteral("--link-bytes-per-s"), QString::number(linkBytesPerS)} +
                 model);
    AppState app;
    if (!open_serial_port(app, sim.port)) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    connect_driver(app, true);
    double total = 0;
    const quint64 bytesBefore = app.serial.bytesReceived();
    for (auto _ : state)
        total += sweepSeconds(app, segments, points);
    const double perSweep = total / double(state.iterations());
    // Everything the analyser sent for the sweeps (echoes and prompts included), a point.
    state.counters["bytes_per_point"] = double(app.serial.bytesReceived() - bytesBefore) /
                                        (double(state.iterations()) * segments * points);
    state.counters["ms_per_segment"] = perSweep * 1000 / segments;
    if (deviceSeconds <= 0)
        deviceSeconds = segments * points * scanMs / 101.0 / 1000.0;
    if (deviceSeconds > 0) {
        state.counters["device_s"] = deviceSeconds;
        state.counters["x_device_time"] = perSweep / deviceSeconds;
    }
    close_serial_port(app);
}

void BM_SweepScan0(benchmark::State &state) { sweepAgainst(state, 0, 10); }
BENCHMARK(BM_SweepScan0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepScan300TenSegments(benchmark::State &state) { sweepAgainst(state, 300, 10); }
BENCHMARK(BM_SweepScan300TenSegments)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same over a line paced at 200 kB/s, about what a USB serial analyser delivers: the time
// beyond the measuring is the transfer of about 7 kB per segment.
void BM_SweepScan300TenSegmentsPacedLink(benchmark::State &state) {
    sweepAgainst(state, 300, 10, 200000);
}
BENCHMARK(BM_SweepScan300TenSegmentsPacedLink)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A V2_2 measuring 10 ms per point: 10 segments of 101 points, and the same points as one
// segment. Each segment's new start makes its pass the board's slow first pass (1.8 times the
// point time), so the device's own time is 10 x 101 x 18 ms = 18.18 s. The one segment is a
// slow pass in the first iteration only: the second finds its range written already and
// sweeps at the usual pace, 14.14 s on average.
constexpr double kFirstPass = 1.8;
void BM_SweepV2TenSegments(benchmark::State &state) {
    sweepAgainst(state, 1010, 10, 0, {QStringLiteral("--model"), QStringLiteral("v2")}, 101,
                 10 * 101 * 0.010 * kFirstPass);
}
BENCHMARK(BM_SweepV2TenSegments)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepV2OneSegmentOf1010(benchmark::State &state) {
    sweepAgainst(state, 1010, 1, 0, {QStringLiteral("--model"), QStringLiteral("v2")}, 1010,
                 1010 * 0.010 * (kFirstPass + 1) / 2);
}
BENCHMARK(BM_SweepV2OneSegmentOf1010)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The boards at their largest, 1 ms a point: ten 1024-point segments on a V2_2, every one a
// slow first pass (18.43 s of device time), and one 16,384-point segment on a Plus4, which has
// no electronic calibration and so no slow pass (16.38 s).
void BM_SweepV2TenSegmentsOf1024(benchmark::State &state) {
    sweepAgainst(state, 101, 10, 0, {QStringLiteral("--model"), QStringLiteral("v2")}, 1024,
                 10 * 1024 * 0.001 * kFirstPass);
}
BENCHMARK(BM_SweepV2TenSegmentsOf1024)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepPlus4OneSegmentOf16384(benchmark::State &state) {
    sweepAgainst(state, 101, 1, 0, {QStringLiteral("--model"), QStringLiteral("v2plus4")}, 16384,
                 16384 * 0.001);
}
BENCHMARK(BM_SweepPlus4OneSegmentOf16384)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Real boards at their own measuring time (2 ms a point at their 1 kHz IF bandwidth, given as
// 202 ms per 101 points): ten 401-point segments on a NanoVNA-H4 in one binary scan each
// (8.02 s of device time), and ten 101-point segments on the community firmware in one text
// scan each (2.02 s) and in one binary scan each.
void BM_SweepH4TenSegmentsOf401(benchmark::State &state) {
    sweepAgainst(state, 202, 10, 0, {QStringLiteral("--model"), QStringLiteral("nanovna-h4-1.2")},
                 401);
}
BENCHMARK(BM_SweepH4TenSegmentsOf401)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SweepCommunityTextTenSegments(benchmark::State &state) {
    sweepAgainst(state, 202, 10, 0, {QStringLiteral("--model"), QStringLiteral("nanovna-1.2")});
}
BENCHMARK(BM_SweepCommunityTextTenSegments)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_SweepCommunityBinaryTenSegments(benchmark::State &state) {
    sweepAgainst(state, 202, 10, 0, {QStringLiteral("--model"), QStringLiteral("nanovna-h-1.2")});
}
BENCHMARK(BM_SweepCommunityBinaryTenSegments)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Today's four exchanges a segment on the same measuring time, for comparison.
void BM_SweepOldPathTenSegments(benchmark::State &state) { sweepAgainst(state, 202, 10); }
BENCHMARK(BM_SweepOldPathTenSegments)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
