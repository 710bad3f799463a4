// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandLine.h"

// Turns the program's arguments into logging options and a list of files, then applies the options
// to the log. parseLogOptions and fileArguments each scan the same list on their own and share no
// state, so a new option that takes a value has to be taught to both.
LogOptions parseLogOptions(const QStringList &arguments) {
    LogOptions options;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (arg == QLatin1String("-d")) {
            options.consoleLevel = vlog::Level::Debug;
        } else if (arg == QLatin1String("-D")) {
            if (i + 1 < arguments.size()) {
                options.logFile = arguments[i + 1];
            } else {
                options.missingFileName = true;
                return options;
            }
        }
    }
    return options;
}

QStringList fileArguments(const QStringList &arguments) {
    QStringList files;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Steps over the log file name: in "prog -D log.txt a.s1p" i goes from 1 to 2, the loop
        // moves on to 3, and only a.s1p is listed.
        if (arg == QLatin1String("-D"))
            ++i;
        else if (!arg.startsWith(QLatin1Char('-')))
            files << arg;
    }
    return files;
}

bool setupLogging(const LogOptions &options) {
    vlog::setConsoleLevel(options.consoleLevel);
    if (!options.logFile.isEmpty()) {
        QString error;
        if (!vlog::openLogFile(options.logFile, &error)) {
            vlog::Logger("Vantrel").exception(
                QStringLiteral("Error opening log file: %1").arg(error),
                QStringLiteral("while opening %1 for appending").arg(options.logFile));
            return false;
        }
    }
    return true;
}
