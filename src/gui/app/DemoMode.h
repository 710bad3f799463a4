// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QProcess>
#include <QStringList>

class Vantrel;

// A child process that ends with this program even when the program is killed outright
// (SIGKILL): the kernel sends the child SIGTERM when its parent dies.
class ChildProcess : public QProcess {
    Q_OBJECT
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;

private:
    const qint64 parentPid_ = QCoreApplication::applicationPid();
};

// "vantrel --demo": runs the simulator found beside the program as a child process, with a
// band-pass filter behind an imperfect analyser, puts its terminal into the port box and
// connects, so a new user sees a live sweep at once. The child ends with the program.
class DemoMode : public QObject {
    Q_OBJECT
public:
    explicit DemoMode(Vantrel *window);
    ~DemoMode() override;

    // Removes every "--demo" from the arguments; true when there was one.
    static bool takeDemoFlag(int &argc, char **argv);
    // The simulator's arguments: the device under test and the analyser model.
    static QStringList simulatorArguments();

    // Starts the simulator; the connection follows when it prints its terminal path.
    void start(const QString &simulatorPath);
    // Ends the simulator (terminate, then kill after 2 s).
    void stop();

private:
    void readPortPath();
    // The first sweep's range and segments, chosen for the demo's filter.
    void showFilterSweep();

    Vantrel *window_;
    ChildProcess process_;
    bool connected_ = false;
};
