// SPDX-License-Identifier: GPL-3.0-or-later
// vantrel-cli: the program's measurement, file and calibration functions without a window.

#include "Cli.h"

#include "core/app/About.h"
#include "core/log/Logging.h"

#include <QApplication>
#include <QCoreApplication>
#include <QJsonObject>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace cli {
namespace {
std::mutex errorLock;
QString lastError;
int errorCount = 0;
} // namespace

QString lastLoggedError() {
    std::lock_guard<std::mutex> lock(errorLock);
    return lastError;
}

int loggedErrorCount() {
    std::lock_guard<std::mutex> lock(errorLock);
    return errorCount;
}
} // namespace cli

namespace {

void printUsage(FILE *out) {
    std::fprintf(out, "Usage: vantrel-cli [-d] COMMAND [options]\n\nCommands:\n");
    for (const cli::Command &c : cli::commands())
        std::fprintf(out, "  %-11s %s\n", c.name, c.summary);
    std::fprintf(out,
                 "\n'vantrel-cli COMMAND --help' or 'vantrel-cli help COMMAND' describes a "
                 "command;\n"
                 "'vantrel-cli --version' prints the version.\n"
                 "-d logs the program's DEBUG lines on stderr.\n"
                 "A file argument of - reads standard input; --output - writes standard output\n"
                 "(give --format when the name has no extension to tell it).\n"
                 "--json prints one JSON object per line on stdout; on a failure the last one\n"
                 "is {\"error\": \"...\"}, the same text as the line on stderr.\n"
                 "Exit codes: 0 success, 1 device or file failure, 2 usage error, 3 a repeated\n"
                 "sweep wrote some of its files but not all, 4 a limit check failed.\n");
}

// Only "plot" draws widgets; it needs no display, so it runs on the offscreen platform.
bool drawsCharts(int argc, char *argv[]) {
    // Works on the raw arguments because the kind of application object has to be chosen before Qt
    // can parse them. Leading "-d" flags are skipped: "-d plot" gives true, "sweep plot" false.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-d") == 0)
            continue;
        return std::strcmp(argv[i], "plot") == 0;
    }
    return false;
}

// Runs the command line's command; its exit code.
int runCommand(QStringList args) {
    if (args.isEmpty()) {
        std::fprintf(stderr, "vantrel-cli: no command given (see vantrel-cli --help)\n");
        return cli::Usage;
    }
    if (args.first() == QLatin1String("help") && args.size() > 1) {
        // "help COMMAND" is "COMMAND --help".
        args = QStringList{args.at(1), QStringLiteral("--help")};
    }
    const QString name = args.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printUsage(stdout);
        return cli::Success;
    }
    if (name == QLatin1String("--version")) {
        std::printf("vantrel-cli %s\n", about::version);
        return cli::Success;
    }
    cli::setJsonWanted(cli::asksForJson(args));
    for (const cli::Command &c : cli::commands()) {
        if (name != QLatin1String(c.name))
            continue;
        try {
            return c.run(args);
        } catch (const cli::Exit &e) {
            if (!e.message.isEmpty())
                std::fprintf(stderr, "vantrel-cli: %s\n", e.message.toLocal8Bit().constData());
            // A reader that left the pipe hears nothing more.
            if (e.code != cli::Success && e.code != 128 + SIGPIPE && cli::jsonWanted())
                cli::writeJsonLine(QJsonObject{{QStringLiteral("error"), e.message}});
            return e.code;
        } catch (const std::bad_alloc &) {
            // Files are written whole or not at all, so nothing half-written is left behind.
            // Fixed texts: building a JSON object could fail the same way.
            std::fputs("vantrel-cli: out of memory: the command was stopped\n", stderr);
            if (cli::jsonWanted()) {
                std::fputs("{\"error\":\"out of memory: the command was stopped\"}\n", stdout);
                std::fflush(stdout);
            }
            return cli::Failure;
        }
    }
    const QString unknown =
        QStringLiteral("unknown command '%1' (see vantrel-cli --help)").arg(name);
    std::fprintf(stderr, "vantrel-cli: %s\n", unknown.toLocal8Bit().constData());
    if (cli::jsonWanted())
        cli::writeJsonLine(QJsonObject{{QStringLiteral("error"), unknown}});
    return cli::Usage;
}

} // namespace

int main(int argc, char *argv[]) {
    // Before anything opens a file: a closed stdout must not become the output file's descriptor.
    cli::holdClosedStandardStreams();
    std::unique_ptr<QCoreApplication> application;
    if (drawsCharts(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own notes about the missing display session would break the one-line report.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &m) {
            if (type == QtCriticalMsg || type == QtFatalMsg ||
                vlog::consoleLevel() == vlog::Level::Debug)
                std::fprintf(stderr, "%s\n", m.toLocal8Bit().constData());
        });
        application = std::make_unique<QApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &app = *application;
    QStringList args = app.arguments();
    args.removeFirst();

    // The core's own log lines stay quiet unless asked for; the tool reports in one line.
    // Above every level: not even a CRITICAL line of the core reaches the console.
    vlog::setConsoleLevel(static_cast<vlog::Level>(int(vlog::Level::Critical) + 10));
    if (!args.isEmpty() && args.first() == QLatin1String("-d")) {
        vlog::setConsoleLevel(vlog::Level::Debug);
        args.removeFirst();
    }
    vlog::addHandler(vlog::Level::Error, [](const vlog::Record &r) {
        std::lock_guard<std::mutex> lock(cli::errorLock);
        cli::lastError = r.message.section(QLatin1Char('\n'), 0, 0);
        ++cli::errorCount;
    });
    return cli::finishStandardOutput(runCommand(args));
}
