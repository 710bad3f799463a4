// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QMetaType>
#include <QObject>

// The sweep worker's signals; delivered to the GUI thread as queued events.
class WorkerSignals : public QObject {
    Q_OBJECT
public:
    WorkerSignals();
Q_SIGNALS:
    void updated();         // data handed over, or progress moved
    void finished();        // the sweep has ended
    void sweepError();      // a sweep failed, the connection is usable
    void fatalSweepError(); // the connection is lost
    // A whole pass was read (a single sweep, or one pass of a continuous one), with its
    // corrected data as it stood then. Sent only while SweepWorker::reportPasses is on.
    void passCompleted(const DatapointList &s11, const DatapointList &s21);
};

Q_DECLARE_METATYPE(DatapointList)
