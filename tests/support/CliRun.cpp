// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include <QProcess>

#include <gtest/gtest.h>

// Runs vantrel-cli to its end and collects exit code and output; this overload adds no environment
// and leaves the work to the other.
CliRun cli(const QStringList &args, int timeoutMs) { return cli(args, {}, timeoutMs); }

CliRun cli(const QStringList &args, const QStringList &extraEnv, int timeoutMs) {
    QProcess p;
    if (!extraEnv.isEmpty())
        p.setEnvironment(QProcess::systemEnvironment() + extraEnv);
    p.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-cli"), args);
    CliRun r;
    // A program that could not start lands here as well, and the result keeps code -1 with empty
    // output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "vantrel-cli did not finish: " << args.join(' ').toStdString();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}
