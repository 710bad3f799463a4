// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QCheckBox;
class QLabel;
class Vantrel;

// Reconnection after a lost port, for unattended measuring. When switched on (setting
// AutoReconnect) a lost port shows no modal box: the message goes to the log and to a status
// line, and the analyser is looked for once a second (the same port path, or the same USB
// serial number under a new path) and connected as a user would, which also restarts the
// sweep (a continuous sweep thus resumes). "Disconnect" stops the looking, and a port the user
// closed is not reconnected until the user connects again.
class AutoReconnect : public QObject {
    Q_OBJECT
public:
    static constexpr int LookIntervalMs = 1000;

    explicit AutoReconnect(Vantrel *app);

    QCheckBox *checkBox = nullptr; // "Reconnect automatically"
    QLabel *statusLabel = nullptr; // what happened to the connection

    bool enabled() const;
    bool isLooking() const { return looking_; }

    // The main window connected to `portName`: remembered for finding it again.
    void connected(const QString &portName);
    // The port was lost with this message. True when handled here (reconnection is on); the
    // caller then shows nothing.
    bool portLost(const QString &message);
    // Stops looking ("Disconnect" while looking).
    void stop();
    // The user disconnected: nothing reconnects until the user connects again.
    void userDisconnected() { heldByUser_ = true; }
    void userConnected() { heldByUser_ = false; }
    bool heldByUser() const { return heldByUser_; }
    // A connection attempt ended. True when it was one of ours that failed: the caller shows
    // nothing, since looking goes on.
    bool attemptEnded(bool connectedOk, const QString &portName);

private:
    void look();
    void setStatus(const QString &text);
    // The main window's status line while looking (it said "Connected to ..." before).
    void showLookingStatus();

    Vantrel *app_;
    QTimer lookTimer_;
    QString portName_;
    QString serialNumber_;
    QString lostAt_; // time of day the port was lost
    bool looking_ = false;
    bool heldByUser_ = false;
};
