// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/LeftColumn.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariant>

namespace left_column {

// Builds and sizes the group boxes of a column. markBox puts a property on a box, and tightenBoxes
// and fitBoxes later search the whole window for boxes that carry it, so other group boxes are
// left alone. A box must be marked before those two run to be included.
QGroupBox *addBox(const QString &title, QVBoxLayout *column) {
    auto *box = new QGroupBox(title);
    markBox(box);
    column->addWidget(box);
    return box;
}

void markBox(QGroupBox *box) {
    box->setMaximumWidth(kBoxWidth);
    box->setProperty(kBoxProperty, true);
}

QPushButton *button(const QString &text, QObject *receiver, std::function<void()> slot) {
    auto *b = new QPushButton(text);
    QObject::connect(b, &QPushButton::clicked, receiver, std::move(slot));
    return b;
}

void tightenBoxes(QWidget *window) {
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        if (box->property(kBoxProperty).toBool())
            if (auto *form = qobject_cast<QFormLayout *>(box->layout())) {
                form->setContentsMargins(6, 3, 6, 3);
                form->setVerticalSpacing(3);
            }
}

// Measures first and limits afterwards, since the common width is known once the last box is
// measured. At scale 1.5 the start is 375 pixels; at 0.8 the product is 200, so kBoxWidth's 250
// holds. One box that needs more raises the limit for all.
void fitBoxes(QWidget *window, double scale) {
    int boxWidth = qMax(kBoxWidth, int(kBoxWidth * scale));
    QList<QGroupBox *> boxes;
    for (QGroupBox *box : window->findChildren<QGroupBox *>())
        if (box->property(kBoxProperty).toBool()) {
            boxes << box;
            box->setMaximumWidth(QWIDGETSIZE_MAX);
            // Cached row sizes may still be those of the previous font.
            for (QLayout *l : box->findChildren<QLayout *>())
                l->invalidate();
            if (box->layout())
                box->layout()->invalidate();
            boxWidth = qMax(boxWidth, box->minimumSizeHint().width());
        }
    for (QGroupBox *box : qAsConst(boxes))
        box->setMaximumWidth(boxWidth);
}

} // namespace left_column
