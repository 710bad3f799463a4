// Reading and writing large Touchstone files: a generated S2P of about 10 MB, as other
// instruments produce, read from memory and from disk; the S2P writer on the same points.
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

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
BENCHMARK(BM_ReadS2PFromMemory)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadS2PFile)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_WriteS2PText)->Unit(benchmark::kMillisecond);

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
BENCHMARK(BM_ReadNamedFile)->Unit(benchmark::kMillisecond);

} // namespace
