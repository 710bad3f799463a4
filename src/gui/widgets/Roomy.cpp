// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/Roomy.h"

#include <QFontMetrics>
#include <QStyle>

// Widens the size hints of buttons and labels by a margin that grows with the font.
int text_room(const QWidget *widget) { return QFontMetrics(widget->font()).averageCharWidth(); }

QSize RoomyButton::sizeHint() const {
    QSize size = QPushButton::sizeHint();
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    // The style's own hint still wins if wider: with text 60, room 7 and frame 1, the width is at
    // least 76.
    size.setWidth(qMax(size.width(), fontMetrics().horizontalAdvance(text()) +
                                         2 * (text_room(this) + qMax(frame, 0))));
    return size;
}

QSize RoomyLabel::sizeHint() const { return QLabel::sizeHint() + QSize(text_room(this), 0); }

QSize RoomyLabel::minimumSizeHint() const {
    return QLabel::minimumSizeHint() + QSize(text_room(this), 0);
}
