// SPDX-License-Identifier: GPL-3.0-or-later
#include "SweepOptions.h"

#include "core/app/AppState.h"
#include "core/hardware/Capabilities.h"
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"
#include "core/link/Reconnect.h"
#include "core/sweep/SweepWorker.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>

namespace cli {

void addInterpolateOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("interpolate"),
                     QStringLiteral("interpolate the calibration's error terms between its "
                                    "points instead of using the nearest point's"));
}

// The field is set both ways: without the option it becomes false, whatever the worker held
// before.
void applyInterpolateOption(const CommandParser &parser, SweepWorker &worker) {
    worker.interpolateCalibration = parser.isSet(QStringLiteral("interpolate"));
}

// The warning goes to stderr, so it cannot mix with sweep data on standard output.
void warnIfBeyondCalibration(const SweepWorker &worker) {
    if (worker.extendedBeyondCalibration())
        std::fprintf(stderr, "vantrel-cli: warning: the data extends beyond the calibrated "
                             "range; the end calibration points were used there\n");
}

void addReconnectOption(CommandParser &parser) {
    parser.addOption(QStringLiteral("reconnect"),
                     QStringLiteral("when the port is lost, wait up to SECONDS for it to come "
                                    "back and go on (a cut sweep is not written; default: a "
                                    "lost port ends the run)"),
                     QStringLiteral("SECONDS"));
}

// Zero is a valid wait and differs from the option being absent: waitForPort then makes one
// attempt and gives up.
double reconnectSeconds(const CommandParser &parser) {
    if (!parser.isSet(QStringLiteral("reconnect")))
        return -1.0;
    const double seconds = parser.number(QStringLiteral("reconnect"));
    // A negative value must not get through, since callers read it as "no --reconnect".
    if (seconds < 0)
        usageError(QStringLiteral("sweep: --reconnect must not be negative"));
    return seconds;
}

QString waitForPort(AppState &state, const QString &port, double seconds, bool validateInput) {
    // Whole milliseconds: 2.5 s becomes 2500.
    const QDeadlineTimer deadline(qint64(seconds * 1000.0));
    std::fprintf(stderr, "vantrel-cli: lost the analyser; waiting up to %g s for %s\n", seconds,
                 port.toLocal8Bit().constData());
    // Taken before the loop, because state.vna is read again after reopening and has to be
    // compared with the analyser that swept before the loss.
    const Capabilities swept = state.vna ? state.vna->capabilities() : Capabilities();
    for (;;) {
        // Reopening is tried only once the port is found. If it fails, the loop goes on as if the
        // port were still missing, until the deadline.
        if (!find_lost_analyser(port, QString()).isEmpty() &&
            reopen_analyser(state, port, validateInput)) {
            // A file of another analyser's sweep would pass for this one's.
            const QString other = other_analyser(swept, state.vna->capabilities());
            if (!other.isEmpty()) {
                // The other analyser was already opened by the condition above, so it is closed
                // before the run stops.
                close_serial_port(state);
                return QStringLiteral("the analyser on %1 %2; stopped").arg(port, other);
            }
            std::fprintf(stderr, "vantrel-cli: reconnected to %s\n",
                         port.toLocal8Bit().constData());
            return {};
        }
        // Tested after the attempt, so even a wait of 0 s tries once and the last sleep is
        // followed by one more try.
        if (deadline.hasExpired())
            return QStringLiteral("the port did not come back within %1 s").arg(seconds);
        // The last sleep is cut to the time left. With 2.5 s and quick attempts the sleeps are
        // about 1000, 1000 and 500 ms, which puts the final try at the deadline.
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(1000, deadline.remainingTime())));
    }
}

// The numbers in missed are written in the order given and are not checked against the counts. An
// empty list leaves just "5 of 5 sweeps written".
QString sweepSummary(int written, int total, const QList<int> &missed) {
    QString line = QStringLiteral("%1 of %2 sweeps written").arg(written).arg(total);
    if (!missed.isEmpty()) {
        QStringList numbers;
        for (int n : missed)
            numbers << QString::number(n);
        line += QStringLiteral("; missed: ") + numbers.join(QStringLiteral(", "));
    }
    return line;
}

} // namespace cli
