// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/About.h"
#include "core/app/CommandLine.h"
#include "core/app/TerminationSignals.h"
#include "core/log/Logging.h"
#include "core/settings/SettingsFileCheck.h"
#include "gui/app/DemoMode.h"
#include "gui/app/SweepFiles.h"
#include "gui/app/Vantrel.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {
const char *const helpText =
    "Usage: vantrel [options] [SWEEP.s1p|SWEEP.s2p [REFERENCE.s1p|REFERENCE.s2p]]\n"
    "\n"
    "A desktop program for the NanoVNA family of vector network analysers: it sweeps,\n"
    "calibrates and shows the measurements in charts, with markers and analyses. The\n"
    "first Touchstone file named on the command line is loaded as the sweep, the second\n"
    "as the reference; further files are named on the status line, not loaded.\n"
    "\n"
    "Options:\n"
    "  -d          log at DEBUG on the console\n"
    "  -D FILE     also log to FILE at DEBUG\n"
    "  --demo      start the analyser simulator beside the window, connect and sweep\n"
    "  --help      print this text and exit\n"
    "  --version   print the program's name and version and exit\n"
    "\n"
    "Qt's own options (-style, -platform, ...) are taken as well.\n";

// "--help" and "--version" answer on standard output and end the program before any window.
bool answersAndEnds(int argc, char *argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(helpText, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vantrel %s\n", about::version);
            return true;
        }
    }
    return false;
}
} // namespace

int main(int argc, char *argv[]) {
    if (answersAndEnds(argc, argv))
        return 0;
    std::printf("Vantrel %s\n"
                "A desktop program for the NanoVNA family of vector network analysers.\n"
                "Free software; see the README for how to use it.\n"
                "%s\n",
                about::version, about::projectPage);
    std::fflush(stdout);

    // "--demo" is ours alone: Qt never sees it.
    const bool demo = DemoMode::takeDemoFlag(argc, argv);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const LogOptions options = parseLogOptions(arguments);
    if (options.missingFileName) {
        std::printf("You must enter a file name when using -D\n");
        return 1;
    }
    if (!setupLogging(options))
        return 1;
    vlog::Logger("Vantrel").info(QStringLiteral("Startup..."));

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    // Desktops match the window to its entry by this name (Wayland's app ID) and by the X11
    // class "vantrel", which Qt takes from the program's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantrel.Vantrel"));
    // Before anything reads the settings: a file Qt would crash on is moved aside.
    settings_file::set_aside_unsafe_user_settings();
    Vantrel window;
    DemoMode demoMode(&window);
    if (demo) {
        // Closing ends the process at once, so the simulator is ended first.
        window.endProcess = [&demoMode, end = window.endProcess] {
            demoMode.stop();
            end();
        };
        demoMode.start(QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel-sim"));
    }
    // Logout (SIGTERM) and Ctrl+C (SIGINT) end the program as closing its window does.
    TerminationSignals terminationSignals;
    QObject::connect(
        &terminationSignals, &TerminationSignals::received, &window, [&window](int number) {
            vlog::Logger("Vantrel").info(QStringLiteral("Received signal %1, closing").arg(number));
            window.close();
        });
    window.show();
    window.sweepFiles->loadFileArguments(QCoreApplication::arguments());
    return app.exec();
}
