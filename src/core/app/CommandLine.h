// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/log/Logging.h"

#include <QString>
#include <QStringList>

// The logging options of the program's command line ("-d", "-D file").
struct LogOptions {
    vlog::Level consoleLevel = vlog::Level::Warning;
    QString logFile;              // empty: no file handler
    bool missingFileName = false; // "-D" was the last argument
};

// Walks every argument in order, the program name included. An argument taken as the log file
// name is still looked at in its own turn, so "-D -d" logs to a file named "-d" and sets DEBUG.
LogOptions parseLogOptions(const QStringList &arguments);

// The files named on the command line (arguments that are not options, nor the file name after
// "-D"), in order; the program name is the first argument and never one of them.
QStringList fileArguments(const QStringList &arguments);

// Applies the options: console level and, when named, the log file. False (with the ERROR line
// logged) when the file cannot be opened; the program then ends.
bool setupLogging(const LogOptions &options);
