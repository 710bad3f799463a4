// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing large Touchstone files: a generated S2P of about 10 MB, as other
// instruments produce, read from memory and from disk; the S2P writer on the same points; and
// `vantrel-cli convert` of a 400,000-point S2P as a whole process beside scikit-rf reading it.
// Large files are read and written on several threads: their CPU time is the whole process's.
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

DatapointList randomPoints(size_t count, uint32_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    DatapointList points;
    points.reserve(count);
    for (size_t i = 0; i < count; ++i)
        points.emplace_back(int64_t(50000 + i * 1000), uniform(rng), uniform(rng));
    return points;
}

// About 10 MB of S2P text: full-precision values, as a simulator writes them.
const QByteArray &tenMegabytes() {
    static const QByteArray text = [] {
        const size_t points = 10 * 1024 * 1024 / 160;
        return s2p_text(randomPoints(points, 1), randomPoints(points, 2));
    }();
    return text;
}

void BM_ReadS2PFromMemory(benchmark::State &state) {
    const QByteArray &text = tenMegabytes();
    for (auto _ : state) {
        Touchstone ts(QStringLiteral("bench.s2p"));
        ts.loads(std::string_view(text.constData(), size_t(text.size())));
        benchmark::DoNotOptimize(ts.sdata[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ReadS2PFromMemory)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ReadS2PFile(benchmark::State &state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bench.s2p");
    const QByteArray &text = tenMegabytes();
    write_touchstone(path, text);
    for (auto _ : state) {
        Touchstone ts(path);
        ts.load();
        benchmark::DoNotOptimize(ts.sdata[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BM_ReadS2PFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_WriteS2PText(benchmark::State &state) {
    const size_t points = 10 * 1024 * 1024 / 160;
    const DatapointList s11 = randomPoints(points, 1), s21 = randomPoints(points, 2);
    int64_t bytes = 0;
    for (auto _ : state) {
        const QByteArray text = s2p_text(s11, s21);
        bytes += text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WriteS2PText)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Every one- and two-port file of the test data read once per iteration: small files from
// several tools, where the cost per file counts more than the cost per byte.
void BM_ReadTestDataFiles(benchmark::State &state) {
    const QDir dir(QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone"));
    const QStringList names =
        dir.entryList({QStringLiteral("*.s1p"), QStringLiteral("*.s2p")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        state.SkipWithError("no test data files");
        return;
    }
    for (auto _ : state)
        for (const QString &name : names) {
            Touchstone ts(dir.filePath(name));
            ts.load();
            benchmark::DoNotOptimize(ts.sdata[0].data());
        }
    state.counters["files"] = double(names.size());
}
BENCHMARK(BM_ReadTestDataFiles)->Unit(benchmark::kMillisecond);

// A file named by VANTREL_BENCH_S2P (the speed table's generated 50 MB S2P), read from disk.
void BM_ReadNamedFile(benchmark::State &state) {
    const QString path = qEnvironmentVariable("VANTREL_BENCH_S2P");
    if (path.isEmpty()) {
        state.SkipWithError("VANTREL_BENCH_S2P names no file");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        Touchstone ts(path);
        if (!ts.load()) {
            state.SkipWithError("the file did not read");
            return;
        }
        benchmark::DoNotOptimize(ts.sdata[0].data());
        bytes += QFileInfo(path).size();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadNamedFile)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Wall time of one process in seconds, or -1 when it did not exit with 0.
double processSeconds(const QString &program, const QStringList &args) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// `vantrel-cli convert` of a 400,000-point S2P (full-precision values, about 60 MB; or the file
// VANTREL_BENCH_S2P names) to an S2P, whole process, wall time: it reads and writes on several
// threads. Each iteration is followed by scikit-rf reading the same file in a Python process
// (Debian's python3-skrf, when installed), taking turns so a busy spell of the machine falls
// on both; the counters give both medians and their ratio.
void BM_ConvertWholeProcess(benchmark::State &state) {
    QTemporaryDir dir;
    QString in = qEnvironmentVariable("VANTREL_BENCH_S2P");
    if (in.isEmpty()) {
        in = dir.filePath("convert-400k.s2p");
        const size_t points = 400000;
        if (!write_touchstone(in, s2p_text(randomPoints(points, 1), randomPoints(points, 2),
                                           randomPoints(points, 3), randomPoints(points, 4)))) {
            state.SkipWithError("cannot write the input file");
            return;
        }
    }
    // tmpfs where there is one: the disk's speed is not the program's.
    const QString out = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/vantrel-bench-%1.s2p")
                                  .arg(QCoreApplication::applicationPid())
                            : dir.filePath("out.s2p");
    const QString cli = QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli");
    const QStringList convert{QStringLiteral("convert"), in, out};
    const QString python = QStringLiteral("/usr/bin/python3");
    const QStringList skrf{QStringLiteral("-c"),
                           QStringLiteral("import sys, skrf; skrf.Network(sys.argv[1])"), in};
    const bool haveSkrf =
        processSeconds(python, {QStringLiteral("-c"), QStringLiteral("import skrf")}) >= 0;
    if (processSeconds(cli, convert) < 0) { // also fills the page cache for both
        state.SkipWithError("vantrel-cli convert failed");
        return;
    }
    std::vector<double> ours, theirs;
    for (auto _ : state) {
        const double seconds = processSeconds(cli, convert);
        if (seconds < 0) {
            state.SkipWithError("vantrel-cli convert failed");
            break;
        }
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        if (haveSkrf) {
            state.PauseTiming();
            theirs.push_back(processSeconds(python, skrf));
            state.ResumeTiming();
        }
    }
    QFile::remove(out);
    state.counters["bytes"] = double(QFileInfo(in).size());
    state.counters["convert_median_s"] = median(ours);
    if (haveSkrf && !theirs.empty() && *std::min_element(theirs.begin(), theirs.end()) > 0) {
        state.counters["skrf_read_median_s"] = median(theirs);
        state.counters["ratio_to_skrf"] = median(theirs) / median(ours);
    } else {
        state.SetLabel("scikit-rf not installed: no ratio");
    }
}
BENCHMARK(BM_ConvertWholeProcess)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace
