// SPDX-License-Identifier: GPL-3.0-or-later
// Chart painting in the main window with six charts in its grid, lines on, markers placed: a
// repaint without a data change, a data update with its repaint, a segment's hand-over at the
// end of a 10,000-segment sweep, and each chart's own paint at two sizes. Every figure counts
// the paints it caused and fails unless all six charts painted, so a window too small for its
// grid (the offscreen platform's 800 x 600 screen) cannot report a cheap figure.
//
// Run on a real X server (scripts/bench runs it under xvfb-run with a 1920 x 1080 screen).
#include "PaintCounter.h"
#include "core/sweep/SweepWorker.h"
#include "core/touchstone/Touchstone.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

constexpr int kSegment = 101;

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench_charts";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM",
                    qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
        static QTemporaryDir config; // never touch the user's settings
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *a;
}

// A resonator-like sweep: a circle in the plane (gain with a dip, phase turning), with a
// little ripple so that dense columns have height.
DatapointList sweep(size_t n, double scale) {
    DatapointList list;
    list.reserve(n);
    const double turn = 20.0 / double(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = double(i) * turn;
        const double r = scale * (0.7 + 0.02 * std::sin(double(i) * 0.9));
        list.emplace_back(int64_t(1000000 + 800000000.0 * double(i) / double(n)),
                          r * std::cos(phase) + 0.2, r * std::sin(phase));
    }
    return list;
}

struct Window {
    std::unique_ptr<Vantrel> vantrel;
    std::vector<Chart *> grid; // the six charts of the grid
    PaintCounter counter;
    size_t points = 0;
};

// One main window with six charts (the default four, VSWR and S21 phase), lines on, markers
// placed, shown at its first size.
Window &window() {
    static std::unique_ptr<Window> w = [] {
        app();
        {
            QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                        QStringLiteral("Vantrel"));
            s.setValue(QStringLiteral("Chart02"), QStringLiteral("S11 VSWR"));
            s.setValue(QStringLiteral("Chart12"), QStringLiteral("S21 Phase"));
        }
        auto made = std::make_unique<Window>();
        made->vantrel = std::make_unique<Vantrel>();
        Vantrel &v = *made->vantrel;
        for (Chart *c : v.chartBoard->subscribing_charts)
            c->setDrawLines(true);
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column)
                if (Chart *c = v.chartBoard->chartAt(row, column)) {
                    made->grid.push_back(c);
                    c->installEventFilter(&made->counter);
                }
        v.show();
        QApplication::processEvents();
        return made;
    }();
    return *w;
}

void showSweep(Window &w, size_t n) {
    if (w.points == n)
        return;
    Vantrel &v = *w.vantrel;
    v.saveData(sweep(n, 0.9), sweep(n, 0.5), QStringLiteral("bench"));
    for (int i = 0; i < v.markers.size(); ++i)
        v.markers[i]->setFrequency(QString::number(20000000 + 30000000 * i));
    v.dataUpdated();
    QApplication::processEvents();
    w.points = n;
}

// Fails the benchmark unless each of the six charts painted at least once per iteration.
bool checkPaints(benchmark::State &state, Window &w) {
    int painted = 0;
    for (Chart *c : w.grid)
        painted += w.counter.paints[c] >= int(state.iterations());
    state.counters["charts"] = double(w.grid.size());
    state.counters["painted"] = painted;
    state.counters["frames"] =
        double(w.counter.paints[w.grid.front()]) / double(state.iterations());
    if (w.grid.size() != 6 || painted != 6) {
        state.SkipWithError("fewer than six charts painted (is the screen large enough?)");
        return false;
    }
    return true;
}

void resetPaints(Window &w) { w.counter.paints.clear(); }

// Six charts repainted without a data change (a hover, a resize's repaint).
void BM_RepaintSixCharts(benchmark::State &state) {
    Window &w = window();
    showSweep(w, size_t(state.range(0)));
    resetPaints(w);
    for (auto _ : state) {
        for (Chart *c : w.grid)
            c->update();
        QApplication::processEvents();
    }
    if (checkPaints(state, w))
        state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepaintSixCharts)
    ->Arg(10100)
    ->Arg(101000)
    ->Arg(1010000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The display refresh after new data and the frame that shows it.
void BM_DataUpdatedAndRepaint(benchmark::State &state) {
    Window &w = window();
    showSweep(w, size_t(state.range(0)));
    resetPaints(w);
    for (auto _ : state) {
        w.vantrel->dataUpdated();
        QApplication::processEvents();
    }
    if (checkPaints(state, w))
        state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DataUpdatedAndRepaint)
    ->Arg(10100)
    ->Arg(101000)
    ->Arg(1010000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A continuous sweep's hand-over of one segment at segment `range(0)` of a 10,000-segment
// sweep (101 points each), then the refresh and the frame that shows it. Flat in the segment's
// place when a hand-over costs its segment.
void BM_SegmentHandOver(benchmark::State &state) {
    Window &w = window();
    const size_t segments = 10000;
    showSweep(w, segments * kSegment);
    const size_t at = size_t(state.range(0)) - 1;
    DatapointList s11 = sweep(segments * kSegment, 0.8);
    DatapointList s21 = sweep(segments * kSegment, 0.4);
    const DatapointList seg11(s11.begin() + long(at * kSegment),
                              s11.begin() + long((at + 1) * kSegment));
    const DatapointList seg21(s21.begin() + long(at * kSegment),
                              s21.begin() + long((at + 1) * kSegment));
    w.vantrel->state.saveSweep(sweep(segments * kSegment, 0.9), sweep(segments * kSegment, 0.5));
    w.vantrel->dataUpdated();
    QApplication::processEvents();
    w.points = 0; // the shown sweep is the worker's now
    resetPaints(w);
    for (auto _ : state) {
        if (!w.vantrel->state.updateSweepData(at * kSegment, seg11, seg21)) {
            state.SkipWithError("the hand-over was refused");
            return;
        }
        // The refresh a worker's hand-over calls, with the change the store tells it.
        w.vantrel->sweepUpdated();
        QApplication::processEvents();
    }
    checkPaints(state, w);
}
BENCHMARK(BM_SegmentHandOver)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A first pass's hand-over: segment `range(0)` of a 10,000-segment sweep (101 points each)
// appended after the ones before, then the refresh and the frame that shows it. The charts'
// span is the one the sweep set out to measure, so the segment is all that is new.
void BM_FirstPassHandOver(benchmark::State &state) {
    Window &w = window();
    const size_t segments = 10000;
    const size_t at = size_t(state.range(0)) - 1;
    const DatapointList s11 = sweep(segments * kSegment, 0.9);
    const DatapointList s21 = sweep(segments * kSegment, 0.5);
    // The sweep up to two segments before; the one before is handed over untimed, so the
    // store's buffers are as they are in a running sweep (caught up but for a segment).
    const size_t lead = at > 0 ? at - 1 : 0;
    const DatapointList before11(s11.begin(), s11.begin() + long(lead * kSegment));
    const DatapointList before21(s21.begin(), s21.begin() + long(lead * kSegment));
    const DatapointList last11(s11.begin() + long(lead * kSegment),
                               s11.begin() + long(at * kSegment));
    const DatapointList last21(s21.begin() + long(lead * kSegment),
                               s21.begin() + long(at * kSegment));
    const DatapointList seg11(s11.begin() + long(at * kSegment),
                              s11.begin() + long((at + 1) * kSegment));
    const DatapointList seg21(s21.begin() + long(at * kSegment),
                              s21.begin() + long((at + 1) * kSegment));
    SweepWorker &worker = *w.vantrel->state.worker;
    // What a running sweep tells the window of its plan (the worker itself is not needed).
    worker.plannedStartHz = s11.front().freq;
    worker.plannedStopHz = s11.back().freq;
    worker.plannedPoints = int64_t(s11.size());
    worker.running = true;
    w.points = 0;
    resetPaints(w);
    for (Chart *c : w.grid)
        w.counter.paints[c] = 0;
    std::map<QObject *, int> timedPaints;
    for (auto _ : state) {
        // As a sweep starts: room for every planned point, then the segments so far.
        w.vantrel->state.saveData(DatapointList{}, DatapointList{}, QStringLiteral("bench"));
        w.vantrel->state.reserveSweep(s11.size());
        if (at > 0) {
            if (lead > 0) {
                w.vantrel->state.appendSweepData(true, before11, before21);
                w.vantrel->sweepUpdated();
                QApplication::processEvents();
            }
            w.vantrel->state.appendSweepData(lead == 0, last11, last21);
        }
        w.vantrel->sweepUpdated();
        QApplication::processEvents();
        // Timed by hand: only the hand-over, its refresh and its frame, whose paints alone count.
        const std::map<QObject *, int> before = w.counter.paints;
        QElapsedTimer timer;
        timer.start();
        if (!w.vantrel->state.appendSweepData(at == 0, seg11, seg21)) {
            state.SkipWithError("the hand-over was refused");
            break;
        }
        w.vantrel->sweepUpdated();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        for (Chart *c : w.grid)
            timedPaints[c] += w.counter.paints[c] - before.at(c);
    }
    w.counter.paints = timedPaints;
    worker.running = false;
    worker.plannedPoints = 0;
    checkPaints(state, w);
}
BENCHMARK(BM_FirstPassHandOver)
    ->Arg(1)
    ->Arg(10000)
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// A two-port Touchstone file of `n` points in full-precision RI, written once.
QString bigFile(size_t n) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big-%1.s2p").arg(n));
    if (QFile::exists(path))
        return path;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const DatapointList s11 = sweep(n, 0.9), s21 = sweep(n, 0.5);
    QByteArray text = "# Hz S RI R 50\n";
    char line[256];
    for (size_t i = 0; i < n; ++i) {
        const int len = std::snprintf(line, sizeof line, "%lld %.17g %.17g %.17g %.17g 0 0 0 0\n",
                                      static_cast<long long>(s11[i].freq), s11[i].re, s11[i].im,
                                      s21[i].re, s21[i].im);
        text.append(line, len);
    }
    f.write(text);
    return path;
}

// Loading a 1,010,000-point file as the sweep until all six charts have painted it: the whole,
// and (as "after_read_ms") the part after the file was read, taking the reading alone from a
// read of the same file just before.
void BM_LoadFileAndFirstPaint(benchmark::State &state) {
    Window &w = window();
    const QString path = bigFile(size_t(state.range(0)));
    double afterRead = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QElapsedTimer readTimer;
        readTimer.start();
        {
            Touchstone t(path);
            t.load();
        }
        const double readMs = double(readTimer.nsecsElapsed()) / 1e6;
        resetPaints(w);
        state.ResumeTiming();
        QElapsedTimer whole;
        whole.start();
        w.vantrel->sweepFiles->loadSweepFrom(path);
        for (int i = 0; i < 100; ++i) {
            QApplication::processEvents();
            bool all = true;
            for (Chart *c : w.grid)
                all = all && w.counter.paints[c] > 0;
            if (all)
                break;
        }
        afterRead += double(whole.nsecsElapsed()) / 1e6 - readMs;
    }
    w.points = 0;
    state.counters["after_read_ms"] = afterRead / double(state.iterations());
    int painted = 0;
    for (Chart *c : w.grid)
        painted += w.counter.paints[c] > 0;
    state.counters["painted"] = painted;
    if (painted != 6)
        state.SkipWithError("fewer than six charts painted");
}
BENCHMARK(BM_LoadFileAndFirstPaint)
    ->Arg(1010000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// One chart's paint at 1,010,000 points, at a small and a large size.
void BM_PaintOneChart(benchmark::State &state) {
    Window &w = window();
    showSweep(w, 1010000);
    Chart *source = w.grid.at(size_t(state.range(0)));
    static std::map<std::pair<Chart *, int>, std::unique_ptr<Chart>> copies;
    std::unique_ptr<Chart> &chart = copies[{source, int(state.range(1))}];
    if (!chart) {
        chart.reset(source->copy());
        chart->isPopout = true;
        chart->resize(int(state.range(1)), int(state.range(1)) * 3 / 4);
        chart->show();
        QApplication::processEvents();
    }
    state.SetLabel(chart->name.toStdString() + " " + std::to_string(chart->width()) + "x" +
                   std::to_string(chart->height()));
    for (auto _ : state)
        chart->repaint();
}
BENCHMARK(BM_PaintOneChart)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {300, 1200}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
