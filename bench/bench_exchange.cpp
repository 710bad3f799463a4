// SPDX-License-Identifier: GPL-3.0-or-later
// One reading exchange ("data 0", 101 value lines) against vantrel-sim on a pseudo-terminal:
// the whole round trip, which ends with the prompt and so is the transfer itself.
#include "core/app/AppState.h"
#include "core/hardware/VNA.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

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

// The driver's own exchange, as the sweep worker runs it.
void BM_ReadValuesRoundTrip(benchmark::State &state) {
    Sim &s = sim();
    if (!s.app.serial.isOpen()) {
        state.SkipWithError("vantrel-sim did not start");
        return;
    }
    VNA vna(s.app);
    for (auto _ : state) {
        const QStringList values = vna.readValues(QStringLiteral("data 0"));
        if (values.size() != 101)
            state.SkipWithError("short reply");
    }
}
BENCHMARK(BM_ReadValuesRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.5);

} // namespace
