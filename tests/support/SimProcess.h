// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs vantrel-sim for one test: starts it with the given arguments (plus a control FIFO and a
// command log in a temporary folder), waits for the terminal path it prints, and terminates it
// when destroyed. A failed start is reported as a test failure and leaves portPath() empty.
class SimProcess {
public:
    explicit SimProcess(const QStringList &args = {}, int startTimeoutMs = 5000);
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool started() const { return !portPath_.isEmpty(); }
    // The pseudo-terminal to open, as the simulator printed it.
    QString portPath() const { return portPath_; }
    // Sends one control line ("dut short", "fault drop-after 3"); it counts for the next
    // command the simulator answers. False when the simulator does not listen.
    bool control(const QString &line);
    // Every non-empty command line the simulator received so far, in order.
    QStringList commandLog() const;
    // True while the simulator process runs (it exits on its own after a dropped line).
    bool running();

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString portPath_;
};
