// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/markers/Inputs.h"

#include "core/rf/Formatting.h"

#include <QKeyEvent>

FrequencyInputWidget::FrequencyInputWidget(QWidget *parent)
    : QLineEdit(parent) {}

FrequencyInputWidget::FrequencyInputWidget(const QString &text, QWidget *parent)
    : QLineEdit(parent) {
    setText(text);
}

void FrequencyInputWidget::setText(const QString &text) {
    QLineEdit::setText(format_frequency_inputs(text));
    // A field nobody types in shows its leading digits when it is too narrow for the whole
    // text; in the field being typed in the cursor stays where Qt puts it.
    if (!hasFocus())
        setCursorPosition(0);
}

void MarkerFrequencyInputWidget::keyPressEvent(QKeyEvent *event) {
    const int key = event->key();
    const int64_t target = key == Qt::Key_Up     ? nextFrequency
                           : key == Qt::Key_Down ? previousFrequency
                                                 : -1;
    if ((key != Qt::Key_Up && key != Qt::Key_Down) || target == -1) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    setText(QString::number(target));
    Q_EMIT textEdited(text());
}
