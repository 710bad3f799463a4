// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPushButton>

class QWidget;

// Room a text keeps to the edges of its widget: about a character of the widget's current font
// (the style's own margins let long words touch the frame at large sizes).
int text_room(const QWidget *widget);

// A push button whose text keeps text_room to either edge at every font.
class RoomyButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// A label that keeps text_room after its text, from a frame or from the field beside it.
class RoomyLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
