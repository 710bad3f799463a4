// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

class Vantrel;

// Notices an analyser that goes away while nothing talks to it (a sweep or a query notices by
// itself): twice a second it checks that the port's device node still exists and that the
// port has not hung up, without reading from it, and tells the main window when it has.
class PortWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int IntervalMs = 500;

    explicit PortWatch(Vantrel *app);

    // Why the open port is gone ("The port /dev/ttyACM0 is gone."), or empty while it is there.
    QString check() const;

private:
    void tick();

    Vantrel *app_;
    QTimer timer_;
};
