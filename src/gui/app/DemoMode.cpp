// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/DemoMode.h"

#include "core/sweep/SweepWorker.h"
#include "gui/charts/Chart.h"
#include "gui/markers/Marker.h"

#include "core/log/Logging.h"
#include "gui/app/ChartAreaHint.h"
#include "gui/app/ChartBoard.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/SweepPanel.h"
#include "gui/app/Vantrel.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>

#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");
}

void ChildProcess::setupChildProcess() {
    // Runs in the child between fork and exec: only async-signal-safe calls here. If the
    // parent died before the request took hold, nobody would send the signal: leave at once.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parentPid_)
        ::_exit(1);
}

DemoMode::DemoMode(Vantrel *window)
    : window_(window) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &DemoMode::readPortPath);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError) {
        logger.warning(QStringLiteral("Demo simulator failed: %1").arg(process_.errorString()));
    });
}

DemoMode::~DemoMode() { stop(); }

bool DemoMode::takeDemoFlag(int &argc, char **argv) {
    bool found = false;
    int out = 0;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::strcmp(argv[i], "--demo") == 0) {
            found = true;
            continue;
        }
        argv[out++] = argv[i];
    }
    argc = out;
    argv[argc] = nullptr;
    return found;
}

QStringList DemoMode::simulatorArguments() {
    // A 2 m band-pass filter seen through an uncalibrated analyser with a little noise, and
    // a measurement time that makes the sweep visibly live.
    return {QStringLiteral("--dut"),    QStringLiteral("bandpass:145M,20M,3"),
            QStringLiteral("--raw"),    QStringLiteral("--noise"),
            QStringLiteral("0.002"),    QStringLiteral("--scan-ms"),
            QStringLiteral("30"),       QStringLiteral("--log"),
            QStringLiteral("/dev/null")};
}

void DemoMode::start(const QString &simulatorPath) {
    if (!QFileInfo(simulatorPath).isExecutable()) {
        logger.warning(QStringLiteral("Demo simulator not found: %1").arg(simulatorPath));
        return;
    }
    logger.info(QStringLiteral("Starting demo simulator %1").arg(simulatorPath));
    process_.start(simulatorPath, simulatorArguments());
    window_->chartBoard->chartHint->showDemoText();
}

void DemoMode::readPortPath() {
    if (connected_ || !process_.canReadLine())
        return;
    const QString path = QString::fromLocal8Bit(process_.readLine()).trimmed();
    if (path.isEmpty())
        return;
    connected_ = true;
    // A marker on the filter's centre, so the readouts show something from the first sweep.
    Marker *first = window_->markers.isEmpty() ? nullptr : window_->markers.first();
    if (first && first->frequencyInput->text().isEmpty()) {
        first->setFrequency(QStringLiteral("145000000"));
        first->frequencyInput->setText(QStringLiteral("145000000"));
    }
    showFilterSweep();
    window_->connectionPanel->serialPortInput->setEditText(path);
    window_->connectionPanel->startSerial();
}

void DemoMode::showFilterSweep() {
    // The analyser's own range (50 kHz to 900 MHz in 9 MHz steps) puts two or three points in
    // the pass band: the first sweep covers the filter closely instead. The connection keeps
    // fields that are already filled.
    if (!window_->sweepPanel->sweepStartInput->text().isEmpty() ||
        !window_->sweepPanel->sweepEndInput->text().isEmpty())
        return;
    window_->sweepPanel->sweepStartInput->setText(QStringLiteral("100000000"));
    window_->sweepPanel->sweepEndInput->setText(QStringLiteral("200000000"));
    window_->sweepPanel->updateCenterSpan();
    // Shown, not stored: the user's stored range (none is kept), segment count and line
    // choice stay as they were, even when the program ends during this sweep.
    window_->sweepPanel->sweepCountInput->setText(QStringLiteral("5"));
    window_->sweepPanel->storeSegmentCount = false;
    window_->sweepPanel->updateStepSize();
    for (Chart *c : qAsConst(window_->chartBoard->subscribing_charts))
        c->setDrawLines(true);
}

void DemoMode::stop() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(1000);
    }
}
