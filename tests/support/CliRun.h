// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// vantrel-cli run as a user's script runs it, from the build folder.
struct CliRun {
    int code = -1; // -1 when it ended by a signal or did not end in time
    QString out, err;
};

CliRun cli(const QStringList &args, int timeoutMs = 60000);
// With `extraEnv` ("NAME=value") added to the environment.
CliRun cli(const QStringList &args, const QStringList &extraEnv, int timeoutMs = 60000);
