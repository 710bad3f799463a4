// Chart painting at 10,100 points with lines on: the main window's display refresh plus the frame
// that shows it, and each chart's own paint at its size in the default window.
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/charts/LogMagChart.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench_charts";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir config; // never touch the user's settings
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *a;
}

// A resonator-like sweep: a circle in the plane, gain with a dip.
DatapointList sweep(size_t n, double scale) {
    DatapointList list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = double(i) * 0.002;
        list.emplace_back(int64_t(1000000 + 10000 * i), scale * std::cos(phase) * 0.7 + 0.2,
                          scale * std::sin(phase) * 0.7);
    }
    return list;
}

// One main window with six charts (the default four and two more), lines on, markers placed.
Vantrel &window() {
    static std::unique_ptr<Vantrel> w = [] {
        app();
        {
            QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                        QStringLiteral("Vantrel"));
            s.setValue(QStringLiteral("Chart02"), QStringLiteral("S11 VSWR"));
            s.setValue(QStringLiteral("Chart12"), QStringLiteral("S21 Phase"));
        }
        auto v = std::make_unique<Vantrel>();
        for (Chart *c : v->subscribing_charts)
            c->setDrawLines(true);
        v->saveData(sweep(10100, 0.9), sweep(10100, 0.5), QStringLiteral("bench"));
        for (int i = 0; i < v->markers.size(); ++i)
            v->markers[i]->setFrequency(QString::number(20000000 + 30000000 * i));
        v->show();
        v->dataUpdated();
        QApplication::processEvents();
        return v;
    }();
    return *w;
}

void BM_DataUpdatedAndRepaint(benchmark::State &state) {
    Vantrel &w = window();
    int shown = 0;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            shown += w.chartAt(row, column) != nullptr;
    state.counters["charts"] = shown;
    for (auto _ : state) {
        w.dataUpdated();
        // One frame: the window paints what changed (the charts, the readouts) and flushes once.
        QApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * 10100);
}
BENCHMARK(BM_DataUpdatedAndRepaint)->Unit(benchmark::kMillisecond);

// Each chart painted at the size of a grid cell of the default window.
void BM_PaintChart(benchmark::State &state) {
    Vantrel &w = window();
    if (state.range(0) >= w.selectable_charts.size()) {
        state.SkipWithError("no chart of that index");
        return;
    }
    Chart *chart = w.selectable_charts.at(int(state.range(0)));
    const QSize cell = w.s11LogMag->size();
    if (!chart->isVisible()) {
        chart->setParent(nullptr);
        chart->isPopout = true;
        chart->resize(cell);
        chart->show();
        QApplication::processEvents();
    }
    state.SetLabel(chart->name.toStdString() + " " + std::to_string(chart->width()) + "x" +
                   std::to_string(chart->height()));
    for (auto _ : state)
        chart->repaint();
}
BENCHMARK(BM_PaintChart)->DenseRange(0, 19)->Unit(benchmark::kMillisecond);

} // namespace
