// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

class QWidget;

// Top-level windows open no larger than the screen they are on: the part of the screen that
// panels and task bars leave free, less the window's frame.
namespace screen_fit {

// `wanted`, each side held to the room the window's screen leaves for it.
QSize within(const QWidget *window, QSize wanted);
// Resizes the window to `wanted` held to its screen (see within).
void resize(QWidget *window, QSize wanted);

} // namespace screen_fit
