// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/RemoteControl.h"

#include "core/remote/ScpiServer.h"
#include "core/settings/SettingsValues.h"
#include "gui/app/Vantrel.h"
#include "gui/app/WindowInstrument.h"

#include <QLabel>
#include <QStatusBar>

namespace {
// Runs the SCPI server according to three stored settings and reports its state as one line of
// text. The constructor reads the settings but does not listen; applyStored or apply starts that,
// and both take the same path through apply. Changes in the server's listening state or clients,
// like each apply, end in updateStatus, which sets the label and emits statusChanged for other
// views.
const QString kEnabled = QStringLiteral("RemoteControl");
const QString kPort = QStringLiteral("RemoteControlPort");
const QString kAllNetworks = QStringLiteral("RemoteControlAllNetworks");
} // namespace

RemoteControl::RemoteControl(Vantrel &window)
    : QObject(&window)
    , window_(window) {
    instrument_ = new WindowInstrument(window, this);
    server_ = new ScpiServer(*instrument_, {}, this);
    statusLabel_ = new QLabel;
    statusLabel_->setTextFormat(Qt::PlainText);
    statusLabel_->hide();
    window.statusBar->addPermanentWidget(statusLabel_);
    connect(server_, &ScpiServer::listeningChanged, this, &RemoteControl::updateStatus);
    connect(server_, &ScpiServer::clientsChanged, this, &RemoteControl::updateStatus);
    // Read now, so the device settings window shows them; served from applyStored on.
    const QSettings &s = window.settings;
    settings_.enabled = s.value(kEnabled, false).toBool();
    settings_.port = settings_values::boundedInt(s, kPort, 5025, 1, 65535);
    settings_.allNetworks = s.value(kAllNetworks, false).toBool();
}

// Runs before QObject deletes the children, so the server closes while the instrument it refers to
// still exists.
RemoteControl::~RemoteControl() { server_->close(); }

void RemoteControl::applyStored() { apply(settings_); }

// Saves first and listens afterwards, so the settings are kept even when the port cannot be
// opened. The server is closed each time, whether it is being switched off or moved to another
// port or address.
void RemoteControl::apply(const Settings &settings) {
    settings_ = settings;
    QSettings &s = window_.settings;
    s.setValue(kEnabled, settings.enabled);
    s.setValue(kPort, settings.port);
    s.setValue(kAllNetworks, settings.allNetworks);
    // Cleared so that a reason from an earlier attempt does not appear beside the outcome of this
    // one.
    failure_.clear();
    server_->close();
    if (settings.enabled) {
        const QHostAddress address =
            settings.allNetworks ? QHostAddress(QHostAddress::Any) : QHostAddress::LocalHost;
        if (!server_->listen(address, quint16(settings.port)))
            failure_ = server_->errorString();
    }
    updateStatus();
}

// Empty means switched off, and updateStatus hides the label on that. Enabled but not listening is
// a state of its own, which gives the wanted port and the reason kept in failure_.
QString RemoteControl::statusText() const {
    if (!settings_.enabled)
        return {};
    if (!server_->isListening())
        return QStringLiteral("Remote control: not listening on port %1 (%2)")
            .arg(settings_.port)
            .arg(failure_);
    const QString where =
        settings_.allNetworks ? QStringLiteral("all networks") : QStringLiteral("127.0.0.1");
    const QStringList clients = server_->clients();
    if (clients.isEmpty())
        return QStringLiteral("Remote control: listening on %1 port %2")
            .arg(where)
            .arg(server_->port());
    if (clients.size() == 1)
        return QStringLiteral("Remote control: 1 client connected (%1)").arg(clients.front());
    return QStringLiteral("Remote control: %1 clients connected").arg(clients.size());
}

void RemoteControl::updateStatus() {
    const QString text = statusText();
    statusLabel_->setText(text);
    statusLabel_->setVisible(!text.isEmpty());
    Q_EMIT statusChanged(text);
}
