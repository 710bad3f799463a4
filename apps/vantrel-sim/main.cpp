#include "Dut.h"
#include "app/About.h"
#include "PtyServer.h"
#include "SimConfig.h"
#include "SimShell.h"

#include <QStringList>

#include <cstdio>

// vantrel-sim: a NanoVNA-family analyser on a pseudo-terminal, for tests, demos and new users.
int main(int argc, char *argv[]) {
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
        std::fprintf(stderr, "vantrel-sim: %s\n(see vantrel-sim --help)\n", qPrintable(error));
        return 2;
    }
    if (config->help) {
        std::fputs(qPrintable(SimConfig::helpText()), stdout);
        return 0;
    }
    auto dut = Dut::parse(config->dut, &error);
    if (!dut) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    SimShell shell(*config, std::move(*dut));
    for (const QString &fault : config->faults) {
        if (!shell.addFault(fault, &error)) {
            std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(error));
            return 2;
        }
    }

    PtyServer server(shell, *config);
    if (!server.open(&error)) {
        std::fprintf(stderr, "vantrel-sim: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.slavePath()));
    std::fflush(stdout);
    return server.run();
}
