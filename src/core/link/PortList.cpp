// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/link/PortList.h"

// Rebuilds the list in box order: qMin gives index 0 for the first name, 1 afterwards.
QStringList port_box_order(const QStringList &found) {
    QStringList box;
    for (const QString &name : found)
        box.insert(qMin(1, box.size()), name);
    return box;
}
