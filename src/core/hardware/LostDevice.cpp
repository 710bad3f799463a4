// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/LostDevice.h"

#include <QStringList>

// Words the loss of an analyser for the user. The port's error text decides between two accounts,
// a device that is gone or one that fell silent, and the box and the sweep's status line both ask
// this same test, so they agree for the same error. The match ignores case and looks anywhere in
// the text; an empty or unfamiliar error counts as silence.
bool port_error_means_disconnected(const QString &portError) {
    static const QStringList signs = {
        QStringLiteral("disconnected"),   QStringLiteral("Input/output error"),
        QStringLiteral("No such device"), QStringLiteral("port closed"),
        QStringLiteral("is gone"),        QStringLiteral("hung up")};
    for (const QString &sign : signs)
        if (portError.contains(sign, Qt::CaseInsensitive))
            return true;
    return false;
}

QString no_reply_reason(bool disconnected) {
    return disconnected ? QStringLiteral("the analyser was disconnected.")
                        : QStringLiteral("the analyser stopped answering.");
}

QString lost_device_message(const QString &port, const QString &failure, const QString &portError) {
    // The blank before "on" belongs to the optional part, so an empty port leaves no double blank
    // in the sentence.
    const QString where = port.isEmpty() ? QString() : QStringLiteral(" on %1").arg(port);
    const bool disconnected = port_error_means_disconnected(portError);
    const QString plain =
        disconnected
            ? QStringLiteral("The analyser%1 was disconnected. Check its USB cable and that it "
                             "is switched on, then press \"Connect to NanoVNA\".")
                  .arg(where)
            : QStringLiteral("The analyser%1 stopped answering. Check that it is switched on "
                             "and shows no menu (unplug it and plug it in again if it stays "
                             "silent), then press \"Connect to NanoVNA\".")
                  .arg(where);
    // Folding line breaks into blanks keeps the technical text on the box's second line.
    QString technical = failure.simplified();
    // The worker only saw that nothing came; the port's error tells which loss it was.
    const QString silent = no_reply_reason(false);
    // A failure "Sweep ended: the analyser stopped answering." becomes "Sweep ended: the analyser
    // was disconnected."; a failure with another ending stays as it is.
    if (disconnected && technical.endsWith(silent))
        technical = technical.left(technical.size() - silent.size()) + no_reply_reason(true);
    if (!portError.isEmpty())
        technical += QStringLiteral(" The port reported: %1").arg(portError.simplified());
    return plain + QLatin1Char('\n') + technical;
}

QString lost_device_status(const QString &port, const QString &time, const QString &portError) {
    if (port_error_means_disconnected(portError))
        return idle_port_lost_status(port, time);
    return QStringLiteral("The analyser on %1 stopped answering at %2. Check that it is switched "
                          "on, then press \"Connect to NanoVNA\".")
        .arg(port, time);
}

QString idle_port_lost_status(const QString &port, const QString &time) {
    return QStringLiteral("The analyser on %1 was disconnected at %2. Plug it in and press "
                          "\"Connect to NanoVNA\".")
        .arg(port, time);
}
