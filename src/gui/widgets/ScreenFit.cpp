// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/widgets/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace screen_fit {

// Caps a window's size at its screen's free area minus the window frame, falling back to the
// primary screen, or to the wanted size if there is no screen.
QSize within(const QWidget *window, QSize wanted) {
    QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    QSize room = screen->availableGeometry().size();
    // Before the first show the frame is unknown: a title bar's height is kept free.
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    const int frameWidth = frame.width() - inner.width();
    int frameHeight = frame.height() - inner.height();
    if (!window->isVisible() && frameHeight == 0)
        frameHeight = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    room -= QSize(frameWidth, frameHeight);
    // The room is kept at 1 by 1 or more even if the frame exceeds the screen. Wanting 1000 by 900
    // with 1920 by 770 left gives 1000 by 770.
    return wanted.boundedTo(room.expandedTo(QSize(1, 1)));
}

void resize(QWidget *window, QSize wanted) { window->resize(within(window, wanted)); }

} // namespace screen_fit
