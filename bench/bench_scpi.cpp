// SPDX-License-Identifier: GPL-3.0-or-later
// Remote control: CALC:DATA? S11 of a 10,100-point sweep (100 segments of 101 points) answered
// whole through a real TCP socket on 127.0.0.1, from the query to the last byte read by the
// client. The goal is 20 ms after the sweep.
#include "core/app/AppState.h"
#include "core/remote/AppStateInstrument.h"
#include "core/remote/ScpiServer.h"

#include <QCoreApplication>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QCoreApplication &app() {
    static int argc = 1;
    static char name[] = "bench_scpi";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *a = new QCoreApplication(argc, argv);
    return *a;
}

// A band-pass-like S11 with full-precision values, as a corrected sweep gives them.
DatapointList sweep(size_t points) {
    DatapointList list;
    list.reserve(points);
    for (size_t i = 0; i < points; ++i) {
        const double x = double(i) / double(points);
        list.emplace_back(int64_t(1000000 + i * 79108), 0.9 * std::cos(40 * x) * (1 - x),
                          -0.7 * std::sin(37 * x) * x);
    }
    return list;
}

void BM_CalcDataS11(benchmark::State &state) {
    app();
    AppState appState;
    const DatapointList points = sweep(size_t(state.range(0)));
    appState.saveData(points, points);
    AppStateInstrument instrument(appState);
    ScpiServer server(instrument);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("cannot listen on 127.0.0.1");
        return;
    }
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.port());
    while (client.state() != QAbstractSocket::ConnectedState)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    size_t bytes = 0;
    for (auto _ : state) {
        client.write("CALC:DATA? S11\n");
        client.flush();
        while (!client.canReadLine())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const QByteArray answer = client.readLine();
        bytes = size_t(answer.size());
        benchmark::DoNotOptimize(answer.constData());
    }
    state.counters["answer_bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_CalcDataS11)->Arg(10100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
