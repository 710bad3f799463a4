#pragma once

#include <QObject>

// The sweep worker's four signals; delivered to the GUI thread as queued events.
class WorkerSignals : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void updated();         // data handed over, or progress moved
    void finished();        // the sweep has ended
    void sweepError();      // a sweep failed, the connection is usable
    void fatalSweepError(); // the connection is lost
};
