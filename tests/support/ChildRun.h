// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program as a child process the way a user's script would, with what a test needs to
// see: exit code or ending signal, stdout, stderr, the child's own peak memory (from the kernel's
// accounting of that one child), and optionally a file size limit set in the child alone
// (`ulimit -f`, standing in for a full disk) or on its address space (`ulimit -v`, standing in
// for a machine out of memory).
struct ChildOptions {
    long long fileSizeLimitBytes = -1; // RLIMIT_FSIZE in the child; -1 keeps the current one
    int timeoutMs = 60000;
    long long addressSpaceLimitBytes = -1; // RLIMIT_AS in the child; -1 keeps the current one
};

struct ChildResult {
    int exitCode = -1; // -1 when it ended by a signal or did not end
    int signal = 0;    // the signal that ended it, 0 otherwise
    bool timedOut = false;
    QByteArray out, err;
    long long peakRssKiB = 0;
    double seconds = 0;
    // stderr split into lines (without the empty piece after the last line end).
    QStringList errLines() const;
};

ChildResult run_child(const QString &program, const QStringList &args,
                      const ChildOptions &options = {});
