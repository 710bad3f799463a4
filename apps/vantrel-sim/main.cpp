// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/About.h"
#include "sim/Dut.h"
#include "sim/PtyServer.h"
#include "sim/SimConfig.h"
#include "sim/SimShell.h"
#include "sim/V2Device.h"

#include "core/log/Logging.h"

#include <QStringList>

#include <cstdio>
#include <memory>
#include <new>

namespace {

// vantrel-sim: a NanoVNA-family analyser (text shell or V2 binary protocol) on a
// pseudo-terminal, for tests, demos and new users.
int run(int argc, char *argv[]) {
    // The simulator reports its own failures in one line; the core's log lines stay quiet.
    vlog::setConsoleLevel(static_cast<vlog::Level>(int(vlog::Level::Critical) + 10));
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QLatin1String("--version"))) {
        std::printf("vantrel-sim %s\n", about::version);
        return 0;
    }

    QString error;
    const auto config = SimConfig::parse(args, &error);
    if (!config) {
        std::fprintf(stderr, "vantrel-sim: %s (see vantrel-sim --help)\n", qPrintable(error));
        return 2;
    }
    if (config->help) {
        std::fputs(qPrintable(SimConfig::helpText()), stdout);
        return 0;
    }
    auto dut = Dut::parse(config->dut, &error);
    if (!dut) {
        std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(QString(error).simplified()));
        // A file that cannot be played back is a file failure, not a usage error.
        return Dut::namesFile(config->dut) ? 1 : 2;
    }
    SimShell shell(*config, std::move(*dut));
    std::unique_ptr<V2Device> v2;
    if (config->isV2())
        v2 = std::make_unique<V2Device>(shell, *config);
    for (const QString &fault : config->faults) {
        const bool ok = v2 ? v2->addFault(fault, &error) : shell.addFault(fault, &error);
        if (!ok) {
            std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(error));
            return 2;
        }
    }

    PtyServer server(shell, *config, v2.get());
    if (!server.open(&error)) {
        std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.slavePath()));
    std::fflush(stdout);
    return server.run();
}

} // namespace

int main(int argc, char *argv[]) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fputs("vantrel-sim: out of memory\n", stderr);
        return 1;
    }
}
