// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QObject>

#include <map>

// Counts the paint events each watched widget receives (installed as their event filter), so
// a chart benchmark can tell that every chart really painted.
class PaintCounter : public QObject {
public:
    std::map<QObject *, int> paints;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        return false;
    }
};
