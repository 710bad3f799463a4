// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// vantrel-sim for one benchmark: started with `args` plus a command log in a temporary
// folder, its pseudo-terminal in `port` (empty when it did not start), ended when destroyed.
struct BenchSim {
    QTemporaryDir dir;
    QProcess process;
    QString port;

    explicit BenchSim(QStringList args = {}) {
        args << QStringLiteral("--log") << dir.filePath(QStringLiteral("commands.log"));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"), args);
        if (!process.waitForStarted(5000))
            return;
        while (!process.canReadLine() && process.waitForReadyRead(5000)) {
        }
        port = QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    ~BenchSim() {
        process.terminate();
        process.waitForFinished(3000);
    }
    BenchSim(const BenchSim &) = delete;
    BenchSim &operator=(const BenchSim &) = delete;
};
