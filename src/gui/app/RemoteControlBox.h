// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

class QComboBox;
class QLabel;
class QSpinBox;
class RemoteControl;

// "Remote control (SCPI over TCP)": on or off, the port and where it listens, with the warning
// that on all networks anyone there can drive the analyser. Every change applies at once.
class RemoteControlBox : public QGroupBox {
    Q_OBJECT
public:
    explicit RemoteControlBox(RemoteControl &remote, QWidget *parent = nullptr);

    static QString allNetworksWarning() {
        return QStringLiteral("Anyone on the network can then drive the analyser: start "
                              "sweeps, change the sweep settings and read the data.");
    }

    QSpinBox *portInput = nullptr;
    QComboBox *listenInput = nullptr; // this computer only, all networks
    QLabel *warningLabel = nullptr;
    QLabel *statusLabel = nullptr;

private:
    void applyFields();
    void showStatus(const QString &text);

    RemoteControl &remote_;
};
