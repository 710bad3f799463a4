// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

class QGroupBox;
class QObject;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The boxes of the main window's left column: one width for all of them, which follows the font.
namespace left_column {
// The boxes' maximum width at the 8-point font, in pixels.
constexpr int kBoxWidth = 250;
// Set on each box of the column.
constexpr const char *kBoxProperty = "vantrelLeftBox";

// A box of the column, added at its end.
QGroupBox *addBox(const QString &title, QVBoxLayout *column);
// Marks a box as one of the column's without adding it.
void markBox(QGroupBox *box);
QPushButton *button(const QString &text, QObject *receiver, std::function<void()> slot);
// The column's height decides whether the window fits a laptop's screen: its boxes keep their
// rows close together.
void tightenBoxes(QWidget *window);
// Every box of the column as wide as the widest needs and at least kBoxWidth times `scale` (the
// font's width against the 8-point font's), so fields, texts and buttons stay whole.
void fitBoxes(QWidget *window, double scale);
} // namespace left_column
