// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the main window's display refresh (dataUpdated) for a 10,100-point sweep, with the
// window's markers placed inside the sweep. Charts add their share once they exist.
#include "gui/app/Vantrel.h"
#include "gui/markers/Marker.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench_dataupdated";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir config; // never touch the user's settings
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *a;
}

DatapointList sweep(size_t n, double scale) {
    DatapointList list;
    list.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = double(i) * 0.01;
        list.emplace_back(int64_t(1000000 + 10000 * i), scale * std::cos(phase),
                          scale * std::sin(phase));
    }
    return list;
}

void BM_DataUpdated(benchmark::State &state) {
    app();
    Vantrel window;
    window.saveData(sweep(10100, 0.5), sweep(10100, 0.1), QStringLiteral("bench"));
    for (int i = 0; i < window.markers.size(); ++i)
        window.markers[i]->setFrequency(QString::number(20000000 + 30000000 * i));
    for (auto _ : state)
        window.dataUpdated();
    state.SetItemsProcessed(state.iterations() * 10100);
}
BENCHMARK(BM_DataUpdated)->Unit(benchmark::kMicrosecond);

} // namespace
