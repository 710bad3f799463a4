// SPDX-License-Identifier: GPL-3.0-or-later
// Long sweeps against vantrel-sim without measuring time: what a sweep costs as its segment
// count grows (400 against 4,000 segments of 1 to 800 MHz through vantrel-cli, which should
// take about 10 x, linear), and a 1,000-segment sweep in the main window with its six charts
// beside the same sweep through vantrel-cli. Wall time: the work is the point.
#include "BenchSim.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/markers/Inputs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

QApplication &app() {
    static int argc = 1;
    static char name[] = "bench_longsweep";
    static char *argv[] = {name, nullptr};
    static QApplication *a = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static QTemporaryDir config; // never touch the user's settings
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *a;
}

// A simulator with no measuring time, for one benchmark.

// One `vantrel-cli sweep` of `segments` segments from 1 to 800 MHz; seconds, or -1.
double cliSweepSeconds(const BenchSim &sim, int segments) {
    QTemporaryDir out;
    QProcess cli;
    QElapsedTimer clock;
    clock.start();
    cli.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"),
              {QStringLiteral("sweep"), QStringLiteral("--port"), sim.port,
               QStringLiteral("--start"), QStringLiteral("1MHz"), QStringLiteral("--stop"),
               QStringLiteral("800MHz"), QStringLiteral("--segments"), QString::number(segments),
               QStringLiteral("--output"), out.filePath(QStringLiteral("sweep.s2p"))});
    if (!cli.waitForFinished(-1) || cli.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

void BM_CliSweepScan0(benchmark::State &state) {
    BenchSim sim({QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4")});
    const int segments = int(state.range(0));
    for (auto _ : state) {
        const double seconds = cliSweepSeconds(sim, segments);
        if (seconds < 0) {
            state.SkipWithError("vantrel-cli sweep failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["ms_per_segment"] = seconds * 1000 / segments;
    }
}
BENCHMARK(BM_CliSweepScan0)
    ->Arg(400)
    ->Arg(1000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

bool waitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The same 1,000-segment sweep in the main window (its default grid of six charts), timed from
// Sweep to the controls coming back.
void BM_WindowSweep1000Scan0(benchmark::State &state) {
    app();
    BenchSim sim({QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4")});
    Vantrel window;
    window.errorPresenter = [](const QString &) {};
    window.endProcess = [] {};
    window.show();
    window.sweepPanel->sweepStartInput->setText(QStringLiteral("1MHz"));
    window.sweepPanel->sweepEndInput->setText(QStringLiteral("800MHz"));
    window.connectionPanel->serialPortInput->setEditText(sim.port);
    window.connectionPanel->serialButtonClick();
    const auto idle = [&] {
        return !window.connection->isBusy() && window.sweepPanel->btnSweep->isEnabled() &&
               window.state.threadpool.activeThreadCount() == 0;
    };
    if (!waitFor(idle, 60000) || !window.state.serial.isOpen()) {
        state.SkipWithError("cannot connect to the simulator");
        return;
    }
    window.sweepPanel->sweepCountInput->setText(QStringLiteral("1000"));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        window.sweepPanel->sweep();
        if (!waitFor(idle, 3600000)) {
            state.SkipWithError("the sweep did not end");
            return;
        }
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["ms_per_segment"] = seconds * 1000 / 1000;
    }
    window.sweepPanel->stopSweep();
}
BENCHMARK(BM_WindowSweep1000Scan0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
