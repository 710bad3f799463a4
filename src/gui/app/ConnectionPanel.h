// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/link/ConnectionAttempt.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AutoReconnect;
class QComboBox;
class QFont;
class QPushButton;
class QVBoxLayout;
class Vantrel;

// The "Serial port control" box of the main window: the port box, Connect/Disconnect and what a
// connection attempt says while it waits and when it ends, the automatic reconnection, and the
// analyser lost during a sweep or while idle.
class ConnectionPanel : public QObject {
    Q_OBJECT
public:
    explicit ConnectionPanel(Vantrel &window);

    // Builds the box into the left column.
    void build(QVBoxLayout *leftColumn);

    // Serial ports of the analysers found (USB 0483:5740 or, V2, 04b4:0008), in enumeration order.
    static QStringList getPort();

    QComboBox *serialPortInput = nullptr;
    QPushButton *btnSerialToggle = nullptr;
    QPushButton *btnDeviceSettings = nullptr;
    AutoReconnect *autoReconnect = nullptr;

    void rescanSerialPort();
    void serialButtonClick();
    void startSerial();
    void stopSerial();
    // The sweep lost the analyser: the port closes with a message, or the automatic
    // reconnection takes over (nothing when the user's Disconnect ended the sweep).
    void sweepLostAnalyser();
    // The open port went away while nothing used it (`why` names it): the window disconnects,
    // or the automatic reconnection takes over.
    void idlePortLost(const QString &why);
    // The port box and the Rescan button sized for `font`, so their texts show whole.
    void fitToFont(const QFont &font);

private:
    void connectionFinished(const ConnectionAttempt::Result &result);
    // The status line while a connection attempt waits: how long it has waited so far.
    void showConnectWait();
    // Found again where the lost analyser was, another one is no continuation of its sweeps:
    // disconnects and says so. False when the analyser is the one lost.
    bool refuseOtherAnalyser(const ConnectionAttempt::Result &result);
    void showConnected(const ConnectionAttempt::Result &result);
    // Fills empty start/stop fields from the analyser's frequency list; false when the list
    // is not 101 whole numbers (the connection then ends with a message).
    bool applyInitialRange(const QStringList &frequencies);
    static QString unreadableFrequencyListMessage(const QString &port,
                                                  const QStringList &frequencies);
    // An open device settings window shows the connection as it is now.
    void followConnection();

    Vantrel &window_;
    QTimer connectWaitTimer_;
    QElapsedTimer connectWaitClock_;
    QString connectWaitPort_;
};
