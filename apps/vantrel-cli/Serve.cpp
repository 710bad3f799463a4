// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Device.h"

#include "core/app/AppState.h"
#include "core/app/TerminationSignals.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/remote/AppStateInstrument.h"
#include "core/remote/ScpiCommandSet.h"
#include "core/remote/ScpiServer.h"
#include "core/sweep/SweepWorker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QThread>

#include <cstdio>

namespace cli {
namespace {

// How long a sweep under way may take to end by itself (it then leaves the analyser sweeping
// on its own) before the exchange it waits in is cut short.
constexpr int kStopGraceMs = 1000;

// Gives the loopback address unless --listen names another. setAddress parses numeric IPv4 and
// IPv6 text, so "::1" is taken and "localhost" is refused.
QHostAddress listenAddress(const CommandParser &p) {
    const QString text = p.isSet(QStringLiteral("listen")) ? p.value(QStringLiteral("listen"))
                                                           : QStringLiteral("127.0.0.1");
    QHostAddress address;
    // Addresses only: a host name would need a look-up and could name another computer.
    if (!address.setAddress(text))
        usageError(QStringLiteral("serve: --listen takes an IP address such as 127.0.0.1 or "
                                  "0.0.0.0, not '%1'")
                       .arg(text));
    return address;
}

// The sweep under way stops; unless it ended by itself in time (then it has told the analyser
// to sweep on its own), the analyser is told so here.
void endSweeping(AppState &state, const QString &port, const ScpiInstrument::Range &range) {
    // This is a request, not a stop: the sweep runs on another thread and ends when it notices the
    // flag, which the loop below waits for.
    state.worker->stopped = true;
    QElapsedTimer since;
    since.start();
    // Keeps the interrupt to a single call and records that the analyser still has to be told to
    // sweep on its own.
    bool interrupted = false;
    // Looks every 10 ms. A sweep that ends after 300 ms is left to finish by itself; one still
    // running once 1000 ms have passed has its exchange cut short.
    while (state.threadpool.activeThreadCount() > 0) {
        if (!interrupted && since.elapsed() > kStopGraceMs) {
            interrupted = true;
            state.serial.interrupt();
        }
        QThread::msleep(10);
    }
    state.threadpool.waitForDone();
    if (interrupted) {
        // The cut exchange may have left half an answer on the line, so the port is closed and
        // opened afresh before the analyser is spoken to. If it cannot be opened, the reset is
        // skipped.
        close_serial_port(state);
        if (open_serial_port(state, port) && state.vna)
            state.vna->resetSweep(range.startHz, range.stopHz);
    }
    close_serial_port(state);
}

} // namespace

// Connects first, then listens, then sits in an event loop that serves clients until a termination
// signal quits it. On the way out the server closes before the sweep is stopped and the port
// released. State, instrument and server are declared in the order they depend on each other, so
// they are destroyed in reverse, the server first.
int runServe(const QStringList &args) {
    CommandParser p(
        QStringLiteral("serve"),
        QStringLiteral("Connects to the analyser and serves SCPI over TCP until SIGINT or "
                       "SIGTERM, for scripts and instrument libraries (PyVISA: "
                       "TCPIP::127.0.0.1::5025::SOCKET with read_termination = \"\\n\"). "
                       "Sweeps run as the program runs them. No command reads or writes a "
                       "file or runs anything."));
    addPortOption(p);
    p.addOption(QStringLiteral("scpi-port"),
                QStringLiteral("TCP port to listen on (default 5025; 0 takes a free one)"),
                QStringLiteral("N"));
    p.addOption(QStringLiteral("listen"),
                QStringLiteral("IP address to listen on (default 127.0.0.1: this computer only; "
                               "0.0.0.0 or :: listen on all networks, where anyone on the "
                               "network can drive the analyser)"),
                QStringLiteral("ADDRESS"));
    p.setEpilogue(
        QStringLiteral("Commands (one or more per line, separated by ';'; lines end with a line "
                       "feed; answers are one line each):\n") +
        ScpiCommandSet::helpText() +
        QStringLiteral(
            "Frequencies are in Hz, with k, M (or MA), G and Hz suffixes in any case "
            "(1.5MHZ,\n100k, 2.4e9). Queries that need the sweep's data answer once a single "
            "sweep\nunder way has ended. At most 4 clients; a line over 64 KiB, a flood, a "
            "client\nthat reads none of its answers or bytes that are not text close that "
            "client.\nErrors queue per connection with SCPI's numbers (SYST:ERR?).\n"));
    p.parse(args);
    const QHostAddress address = listenAddress(p);
    const int scpiPort = p.isSet(QStringLiteral("scpi-port"))
                             ? p.wholeNumber(QStringLiteral("scpi-port"), 0)
                             : int(ScpiServer::DefaultPort);
    // Has to come before the cast to quint16 below, which would wrap: 70000 would quietly become
    // port 4464.
    if (scpiPort > 65535)
        usageError(QStringLiteral("serve: --scpi-port must be at most 65535"));

    AppState state;
    connectAnalyser(state, p);
    // Kept for endSweeping, which may have to open the same port again.
    const QString port = p.value(QStringLiteral("port"));
    AppStateInstrument instrument(state);
    // As the window does when the cable is pulled: the port is closed, the data stays.
    QObject::connect(&state.worker->signals, &WorkerSignals::fatalSweepError, &instrument,
                     [&] { close_serial_port(state); });
    ScpiServer server(instrument);
    if (!server.listen(address, quint16(scpiPort)))
        failure(QStringLiteral("serve: cannot listen on %1 port %2: %3")
                    .arg(address.toString())
                    .arg(scpiPort)
                    .arg(server.errorString()));
    // Client counts go to standard error, so a script reading standard output is not disturbed by
    // them.
    QObject::connect(&server, &ScpiServer::clientsChanged, [&](int count) {
        std::fprintf(stderr, "vantrel-cli: %d client%s connected\n", count, count == 1 ? "" : "s");
    });
    // Address and port are asked of the server, so with --scpi-port 0 the line shows the port
    // really taken.
    std::printf("Serving SCPI on %s port %d\n",
                server.address().toString().toLocal8Bit().constData(), int(server.port()));
    // Standard output is usually buffered in full when it is a pipe, and a script waiting for this
    // line would otherwise not see it while the loop runs.
    std::fflush(stdout);

    TerminationSignals signals;
    QEventLoop loop;
    QObject::connect(&signals, &TerminationSignals::received, &loop, &QEventLoop::quit);
    loop.exec();

    // Closed first, so that no client can start another sweep while endSweeping waits for the last
    // one to end.
    server.close();
    endSweeping(state, port, instrument.range());
    std::fprintf(stderr, "vantrel-cli: serve: stopped\n");
    return Success;
}

} // namespace cli
