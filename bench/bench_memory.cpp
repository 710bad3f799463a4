// SPDX-License-Identifier: GPL-3.0-or-later
// Peak memory per point of the three big jobs: `vantrel-cli sweep` of 1,010,000 points against
// vantrel-sim (the whole process), the main window sweeping the same with its default charts
// painting, and the window loading a 1,010,000-point S2P until its charts have painted it.
//
// Each row measures one fresh process, since a process's peak never goes down: the CLI row
// takes the child's peak from wait4() and its baseline from the same command sweeping one
// segment; the window rows run this program again as a child (VANTREL_MEMORY_CHILD names the
// job), which resets its peak to its resident size just before the work (clear_refs) and
// reports the growth. Bytes per point = peak growth / points. The load row also reports the
// reader's own share (`reader_bytes_per_point`: the file read as the window reads it, before).
//
// The window rows need an X screen (scripts/bench runs this suite under xvfb-run).
#include "BenchSim.h"
#include "PaintCounter.h"
#include "core/rf/Datapoint.h"
#include "core/touchstone/Touchstone.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"
#include "gui/charts/Chart.h"
#include "gui/markers/Inputs.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kSegments = 10000; // 1,010,000 points
constexpr double kPoints = kSegments * 101.0;

// A line of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when missing.
double statusBytes(const char *name) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return -1;
}

// Sets the peak to the resident size now, so the peak after the work is the work's own.
bool resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A simulator with no measuring time.

// Runs a program to its end; its peak resident size in bytes, or -1 when it failed.
double peakOfProcess(const std::vector<std::string> &args) {
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return double(usage.ru_maxrss) * 1024.0; // kB on Linux
}

void report(benchmark::State &state, double growth, double goal) {
    state.counters["bytes_per_point"] = growth / kPoints;
    state.counters["goal_bytes_per_point"] = goal;
    state.counters["peak_growth_MB"] = growth / 1e6;
    state.counters["points"] = kPoints;
}

// The whole `vantrel-cli sweep` process: its peak over that of the same sweep of one segment.
void BM_PeakCliSweep(benchmark::State &state) {
    BenchSim sim({QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4")});
    if (sim.port.isEmpty()) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    QTemporaryDir out;
    auto sweep = [&](int segments) {
        return peakOfProcess({VANTREL_BIN_DIR "/vantrel-cli", "sweep", "--port",
                              sim.port.toStdString(), "--start", "1MHz", "--stop", "800MHz",
                              "--segments", std::to_string(segments), "--output",
                              out.filePath(QStringLiteral("sweep.s2p")).toStdString()});
    };
    for (auto _ : state) {
        const double baseline = sweep(1);
        QElapsedTimer clock;
        clock.start();
        const double peak = sweep(kSegments);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (baseline < 0 || peak < 0) {
            state.SkipWithError("vantrel-cli sweep failed");
            return;
        }
        state.counters["baseline_MB"] = baseline / 1e6;
        report(state, peak - baseline, 100);
    }
}
BENCHMARK(BM_PeakCliSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A two-port Touchstone file of kPoints points in full-precision RI.
bool writeBigFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const size_t n = size_t(kPoints);
    const double turn = 20.0 / double(n);
    QByteArray text = "# Hz S RI R 50\n";
    char line[256];
    for (size_t i = 0; i < n; ++i) {
        const double phase = double(i) * turn;
        const double r = 0.7 + 0.02 * std::sin(double(i) * 0.9);
        const double re = r * std::cos(phase) + 0.2, im = r * std::sin(phase);
        const int len =
            std::snprintf(line, sizeof line, "%lld %.17g %.17g %.17g %.17g 0 0 0 0\n",
                          static_cast<long long>(1000000 + 800000000.0 * double(i) / double(n)),
                          0.9 * re, 0.9 * im, 0.5 * re, 0.5 * im);
        text.append(line, len);
    }
    return f.write(text) == text.size();
}

// Runs this program again for one window job; the child's peak growth in bytes, or -1 with
// `error` set. `part` takes the job's second figure, where it gives one.
double childGrowth(const QString &job, const QStringList &env, std::string &error,
                   double *part = nullptr) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        error = "needs an X screen (run under xvfb-run)";
        return -1;
    }
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("growth"));
    QProcess child;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VANTREL_MEMORY_CHILD"), job);
    e.insert(QStringLiteral("VANTREL_MEMORY_OUT"), out);
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path()); // never the user's settings
    for (const QString &kv : env)
        e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QFile::decodeName(std::string(VANTREL_BIN_DIR "/bench_memory").c_str()),
                {QStringLiteral("--benchmark_filter=^Child/")});
    if (!child.waitForFinished(3600000) || child.exitCode() != 0) {
        error = "the child failed";
        return -1;
    }
    QFile result(out);
    if (!result.open(QIODevice::ReadOnly)) {
        error = "the child reported nothing";
        return -1;
    }
    const QByteArray text = result.readAll().trimmed();
    if (!text.startsWith("ok ")) {
        error = text.toStdString();
        return -1;
    }
    const QList<QByteArray> figures = text.mid(3).split(' ');
    if (part)
        *part = figures.value(1).toDouble();
    return figures.value(0).toDouble();
}

void BM_PeakWindowSweep(benchmark::State &state) {
    BenchSim sim({QStringLiteral("--dut"), QStringLiteral("bandpass:100M,20M,4")});
    if (sim.port.isEmpty()) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    for (auto _ : state) {
        std::string error;
        QElapsedTimer clock;
        clock.start();
        const double growth = childGrowth(
            QStringLiteral("sweep"), {QStringLiteral("VANTREL_MEMORY_PORT=") + sim.port}, error);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (growth < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        report(state, growth, 150);
    }
}
BENCHMARK(BM_PeakWindowSweep)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

void BM_PeakWindowLoadFile(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.s2p"));
    if (!writeBigFile(path)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        std::string error;
        QElapsedTimer clock;
        clock.start();
        double reader = 0;
        const double growth =
            childGrowth(QStringLiteral("load"), {QStringLiteral("VANTREL_MEMORY_FILE=") + path},
                        error, &reader);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (growth < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
        state.counters["reader_bytes_per_point"] = reader / kPoints;
        report(state, growth, 120);
    }
}
BENCHMARK(BM_PeakWindowLoadFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- the child's side ------------------------------------------------------------------------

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

// The window job: "ok <growth in bytes>" or the reason it failed, into VANTREL_MEMORY_OUT.
QByteArray runChildJob(const QString &job) {
    static int argc = 1;
    static char name[] = "bench_memory";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Vantrel window;
    QString shownError;
    window.errorPresenter = [&](const QString &text) { shownError = text; };
    window.endProcess = [] {};
    window.show();
    std::vector<Chart *> grid;
    PaintCounter counter;
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            if (Chart *c = window.chartBoard->chartAt(row, column); c && c->isVisible()) {
                grid.push_back(c);
                c->installEventFilter(&counter);
            }
    QApplication::processEvents();
    if (grid.empty())
        return "no chart in the grid";
    const auto allPainted = [&] {
        for (Chart *c : grid)
            if (counter.paints[c] == 0)
                return false;
        return true;
    };

    if (job == QLatin1String("sweep")) {
        window.sweepPanel->sweepStartInput->setText(QStringLiteral("1MHz"));
        window.sweepPanel->sweepEndInput->setText(QStringLiteral("800MHz"));
        window.connectionPanel->serialPortInput->setEditText(
            qEnvironmentVariable("VANTREL_MEMORY_PORT"));
        window.connectionPanel->serialButtonClick();
        const auto idle = [&] {
            return !window.connection->isBusy() && window.sweepPanel->btnSweep->isEnabled() &&
                   window.state.threadpool.activeThreadCount() == 0;
        };
        if (!waitFor(idle, 60000) || !window.state.serial.isOpen())
            return "cannot connect to the simulator";
        window.sweepPanel->sweepCountInput->setText(QString::number(kSegments));
        QApplication::processEvents();
        counter.paints.clear();
        const double baseline = statusBytes("VmRSS");
        const bool reset = resetPeak();
        window.sweepPanel->sweep();
        if (!waitFor(idle, 3600000))
            return "the sweep did not end";
        waitFor(allPainted, 10000);
        const double peak = statusBytes("VmHWM");
        if (!allPainted())
            return "not every chart painted";
        if (!reset)
            return "cannot reset the peak (clear_refs)";
        return "ok " + QByteArray::number(peak - baseline, 'f', 0);
    }
    if (job == QLatin1String("load")) {
        const QString path = qEnvironmentVariable("VANTREL_MEMORY_FILE");
        // The reader's share: the file read as the window reads it, then let go.
        double reader = statusBytes("VmRSS");
        resetPeak();
        {
            Touchstone t(path);
            t.keep = {{true, true, false, false}};
            if (!t.load())
                return "the file was not read: " + t.failure().toUtf8();
            reader = statusBytes("VmHWM") - reader;
        }
        counter.paints.clear();
        const double baseline = statusBytes("VmRSS");
        const bool reset = resetPeak();
        window.sweepFiles->loadSweepFrom(path);
        waitFor(allPainted, 60000);
        const double peak = statusBytes("VmHWM");
        if (!allPainted())
            return "not every chart painted";
        if (!shownError.isEmpty())
            return "the file was not loaded: " + shownError.toUtf8();
        if (!reset)
            return "cannot reset the peak (clear_refs)";
        return "ok " + QByteArray::number(peak - baseline, 'f', 0) + ' ' +
               QByteArray::number(reader, 'f', 0);
    }
    return "unknown job";
}

void Child(benchmark::State &state) {
    const QByteArray result = runChildJob(qEnvironmentVariable("VANTREL_MEMORY_CHILD"));
    QFile out(qEnvironmentVariable("VANTREL_MEMORY_OUT"));
    if (out.open(QIODevice::WriteOnly))
        out.write(result + '\n');
    for (auto _ : state) {
    }
}

// Registered only in the child, so a normal run never sees it.
const bool childRegistered = [] {
    if (!qEnvironmentVariableIsEmpty("VANTREL_MEMORY_CHILD"))
        benchmark::RegisterBenchmark("Child", Child)->Iterations(1);
    return true;
}();

} // namespace
