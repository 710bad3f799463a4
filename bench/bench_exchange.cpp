// One reading exchange ("data 0", 101 value lines) against vantrel-sim on a pseudo-terminal:
// the whole round trip, and where its time goes (waiting versus transfer).
#include "app/AppState.h"
#include "hardware/VNA.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// The simulator for the whole run, with the app's port opened on it.
struct Sim {
    QTemporaryDir dir;
    QProcess process;
    AppState app;

    Sim() {
        process.setProgram(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"));
        process.setArguments(
            {QStringLiteral("--log"), dir.filePath(QStringLiteral("commands.log"))});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return;
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        const QString path = QString::fromLocal8Bit(process.readLine()).trimmed();
        if (!path.isEmpty())
            app.serial.open(path);
    }
    ~Sim() {
        app.serial.close();
        process.terminate();
        process.waitForFinished(3000);
    }
};

Sim &sim() {
    static Sim instance;
    return instance;
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The driver's own exchange, as the sweep worker runs it.
void BM_ReadValuesRoundTrip(benchmark::State &state) {
    Sim &s = sim();
    if (!s.app.serial.isOpen()) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    VNA vna(s.app, s.app.serial);
    for (auto _ : state) {
        const QStringList values = vna.readValues(QStringLiteral("data 0"));
        if (values.size() != 101)
            state.SkipWithError("short reply");
    }
}
BENCHMARK(BM_ReadValuesRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.5);

// The same steps by hand, timed one by one: drain (silence for one read time-out), the fixed
// 0.05 s pause, the transfer of echo and values, and the read time-out that recognises the
// prompt. The transfer is measured without the pause so the reply cannot hide inside it.
void BM_ExchangePhases(benchmark::State &state) {
    Sim &s = sim();
    if (!s.app.serial.isOpen()) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    SerialPort &port = s.app.serial;
    double drainMs = 0, pauseMs = 0, transferMs = 0, promptMs = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        while (!port.readLine().isEmpty()) {
        }
        drainMs += millisSince(t);

        t = Clock::now();
        port.write(QByteArrayLiteral("data 0\r"));
        int lines = 0;
        while (lines < 102 && port.readLine().endsWith('\n'))
            ++lines;
        transferMs += millisSince(t);

        t = Clock::now();
        if (port.readLine() != "ch> ")
            state.SkipWithError("no prompt");
        promptMs += millisSince(t);

        t = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pauseMs += millisSince(t);
    }
    const auto avg = benchmark::Counter::kAvgIterations;
    state.counters["drain_ms"] = benchmark::Counter(drainMs, avg);
    state.counters["pause_ms"] = benchmark::Counter(pauseMs, avg);
    state.counters["prompt_ms"] = benchmark::Counter(promptMs, avg);
    state.counters["transfer_ms"] = benchmark::Counter(transferMs, avg);
}
BENCHMARK(BM_ExchangePhases)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.5);

} // namespace
