// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// A hidden top-level window that holds the place of an auxiliary window not built yet: it has
// the right title and icon, shows a short note, and hides on Escape like every tool window.
class PlaceholderWindow : public QWidget {
    Q_OBJECT
public:
    PlaceholderWindow(const QString &title, const QIcon &icon, QWidget *parent = nullptr);
};
