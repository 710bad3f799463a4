// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimProcess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

// Starts vantrel-sim with a control FIFO and a command log in a temporary folder, and takes the
// first line of its output as the terminal path. Each failed step records a test failure and
// returns early, so the path stays empty. Later calls work through the two files in that folder,
// while the destructor ends the process.
SimProcess::SimProcess(const QStringList &args, int startTimeoutMs) {
    if (!dir_.isValid()) {
        ADD_FAILURE() << "no temporary folder for vantrel-sim";
        return;
    }
    QStringList all = args;
    all << QStringLiteral("--control") << dir_.filePath(QStringLiteral("control"))
        << QStringLiteral("--log") << dir_.filePath(QStringLiteral("commands.log"));
    // The simulator's error output goes to the test's own, leaving standard output for the path
    // line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(VANTREL_BIN_DIR "/vantrel-sim"), all);
    if (!process_.waitForStarted(startTimeoutMs)) {
        ADD_FAILURE() << "vantrel-sim did not start: " << process_.errorString().toStdString();
        return;
    }
    // A second, separate limit: with 5000 ms, starting and printing the path may take nearly 10 s
    // together.
    const QDeadlineTimer deadline(startTimeoutMs);
    // Output can arrive in pieces, so the loop waits for a whole line and gives up early if the
    // process exits.
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           process_.state() == QProcess::Running)
        process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    if (!process_.canReadLine()) {
        ADD_FAILURE() << "vantrel-sim printed no terminal path within " << startTimeoutMs
                      << " ms (arguments: " << args.join(QLatin1Char(' ')).toStdString() << ")";
        return;
    }
    portPath_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
}

SimProcess::~SimProcess() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}

bool SimProcess::control(const QString &line) {
    // Non-blocking open: fails at once instead of hanging when no simulator reads the FIFO.
    const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("control")));
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const QByteArray bytes = line.toUtf8() + '\n';
    // A partly written line counts as failure too.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

QStringList SimProcess::commandLog() const {
    QFile file(dir_.filePath(QStringLiteral("commands.log")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            lines << QString::fromLatin1(line);
    return lines;
}

bool SimProcess::running() {
    // The zero wait makes QProcess notice an exit even when no event loop has run since; the state
    // alone could be stale.
    return process_.state() == QProcess::Running && !process_.waitForFinished(0);
}
