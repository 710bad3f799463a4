// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The order in which the port box lists the analysers found: each name is inserted at
// position 1 of the emptied box, so the first stays first and selected and the rest end up in
// reverse order of discovery (A, B, C -> A, C, B).
QStringList port_box_order(const QStringList &found);
