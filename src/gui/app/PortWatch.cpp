// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/PortWatch.h"

#include "core/link/ConnectionAttempt.h"
#include "core/sweep/SweepWorker.h"
#include "gui/app/ConnectionPanel.h"
#include "gui/app/Vantrel.h"

#include <QFileInfo>

// Polls the open serial port from a timer and reports its loss to the connection panel. Each tick
// gives up early while a connection attempt, the device, the sweep worker or a pool thread is
// busy, so check() looks at the port when it is idle. A closed port counts as no loss.
PortWatch::PortWatch(Vantrel *app)
    : QObject(app)
    , app_(app) {
    timer_.setInterval(IntervalMs);
    connect(&timer_, &QTimer::timeout, this, &PortWatch::tick);
    timer_.start();
}

QString PortWatch::check() const {
    SerialPort &port = app_->state.serial;
    if (!port.isOpen())
        return {};
    if (!QFileInfo::exists(port.name()))
        return QStringLiteral("The port %1 is gone.").arg(port.name());
    if (port.hungUp())
        return QStringLiteral("The port %1 hung up.").arg(port.name());
    return {};
}

void PortWatch::tick() {
    if (app_->connection->isBusy() || app_->deviceBusy() || app_->state.worker->running ||
        app_->state.threadpool.activeThreadCount() > 0)
        return;
    const QString why = check();
    if (!why.isEmpty())
        app_->connectionPanel->idlePortLost(why);
}
