// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class ScpiServer;
class Vantrel;
class WindowInstrument;

// The window's remote control: the SCPI server over the window's instrument, switched and
// placed by the settings RemoteControl (off by default), RemoteControlPort (5025) and
// RemoteControlAllNetworks (false: 127.0.0.1 only), with its state on the right of the status
// line.
class RemoteControl : public QObject {
    Q_OBJECT
public:
    struct Settings {
        bool enabled = false;
        int port = 5025;
        bool allNetworks = false;
    };

    explicit RemoteControl(Vantrel &window);
    ~RemoteControl() override;

    Settings settings() const { return settings_; }
    // Stores the settings and listens (again) as they say.
    void apply(const Settings &settings);
    // Listens as the stored settings (read at construction) say.
    void applyStored();

    ScpiServer &server() { return *server_; }
    // "Remote control: listening on 127.0.0.1 port 5025", "... 1 client connected (...)", why it
    // does not listen, or empty while off.
    QString statusText() const;

Q_SIGNALS:
    void statusChanged(const QString &text);

private:
    void updateStatus();

    Vantrel &window_;
    WindowInstrument *instrument_ = nullptr;
    ScpiServer *server_ = nullptr;
    QLabel *statusLabel_ = nullptr;
    Settings settings_;
    QString failure_; // why the last start did not listen
};
