// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/RemoteControlBox.h"

#include "gui/app/RemoteControl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

// Lets the user edit the remote control's settings, with the group box's own check mark as the
// on/off switch. A change in any field sends all three values to RemoteControl::apply, which
// stores them and restarts the server. The outcome comes back through statusChanged to showStatus,
// so the box shows what the server reports and not what was asked for.
RemoteControlBox::RemoteControlBox(RemoteControl &remote, QWidget *parent)
    : QGroupBox(QStringLiteral("Remote control (SCPI over TCP)"), parent)
    , remote_(remote) {
    setCheckable(true);
    const RemoteControl::Settings s = remote.settings();
    setChecked(s.enabled);
    auto *form = new QFormLayout(this);
    portInput = new QSpinBox;
    portInput->setRange(1, 65535);
    portInput->setValue(s.port);
    // Applied when typed in whole (Enter, leaving the field) or stepped, not at each digit.
    portInput->setKeyboardTracking(false);
    form->addRow(QStringLiteral("Port"), portInput);
    listenInput = new QComboBox;
    listenInput->addItem(QStringLiteral("this computer only (127.0.0.1)"));
    listenInput->addItem(QStringLiteral("all networks"));
    // The order of the two entries is fixed by this index and by applyFields, which reads index 1
    // as all networks.
    listenInput->setCurrentIndex(s.allNetworks ? 1 : 0);
    form->addRow(QStringLiteral("Listen on:"), listenInput);
    warningLabel = new QLabel(allNetworksWarning());
    warningLabel->setTextFormat(Qt::PlainText);
    warningLabel->setWordWrap(true);
    form->addRow(warningLabel);
    statusLabel = new QLabel;
    statusLabel->setTextFormat(Qt::PlainText);
    statusLabel->setWordWrap(true);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(statusLabel);

    // Connected after the fields have their first values; earlier, filling them would call
    // applyFields with a half-filled box and store that.
    connect(this, &QGroupBox::toggled, this, &RemoteControlBox::applyFields);
    connect(portInput, qOverload<int>(&QSpinBox::valueChanged), this,
            &RemoteControlBox::applyFields);
    connect(listenInput, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RemoteControlBox::applyFields);
    connect(&remote, &RemoteControl::statusChanged, this, &RemoteControlBox::showStatus);
    warningLabel->setVisible(s.allNetworks);
    // Fetched once by hand, because statusChanged tells of later changes and not of the state at
    // the time of opening.
    showStatus(remote.statusText());
}

void RemoteControlBox::applyFields() {
    RemoteControl::Settings s;
    s.enabled = isChecked();
    s.port = portInput->value();
    s.allNetworks = listenInput->currentIndex() == 1;
    warningLabel->setVisible(s.allNetworks);
    remote_.apply(s);
}

// An empty text is how the remote control says it is switched off, so it is put into words here.
void RemoteControlBox::showStatus(const QString &text) {
    statusLabel->setText(text.isEmpty() ? QStringLiteral("Off") : text);
}
