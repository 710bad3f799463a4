// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/PlaceholderWindow.h"

#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

// Qt::Window gives it a frame of its own even with a parent, which still owns it; hiding leaves
// the object alive to be shown again.
PlaceholderWindow::PlaceholderWindow(const QString &title, const QIcon &icon, QWidget *parent)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(title);
    setWindowIcon(icon);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This window is not available yet.")));
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::hide);
}
