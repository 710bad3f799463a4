// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/AppPalette.h"

#include "gui/windows/IndicatorStyle.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {
bool dark_ = false;

// The palette and style before the first switch, so light mode restores exactly what the
// desktop gave us.
QPalette &startPalette() {
    static QPalette palette = QApplication::palette();
    return palette;
}
} // namespace

namespace app_palette {

QPalette darkPalette() {
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor text(235, 235, 235);
    const QColor disabled(140, 140, 140);
    const QColor highlight(35, 100, 175);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, QColor(25, 25, 25));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, disabled);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, QColor(255, 80, 80));
    p.setColor(QPalette::Link, QColor(100, 170, 240));
    p.setColor(QPalette::LinkVisited, QColor(170, 140, 240));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Light, QColor(90, 90, 90));
    p.setColor(QPalette::Midlight, QColor(70, 70, 70));
    p.setColor(QPalette::Mid, QColor(45, 45, 45));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Shadow, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(80, 80, 80));
    return p;
}

void apply(bool dark) {
    startPalette(); // remember it before the first change
    if (dark == dark_)
        return;
    dark_ = dark;
    // Once, before the first dark palette: a style whose check and radio frames stand out on a
    // dark window (in the light mode it draws as the style it wraps).
    if (dark && !dynamic_cast<IndicatorStyle *>(QApplication::style())) {
        const QString name = QApplication::style()->objectName();
        QApplication::setStyle(new IndicatorStyle(QStyleFactory::create(name)));
    }
    QApplication::setPalette(dark ? darkPalette() : startPalette());
    // Widgets under a style sheet (the marker boxes) keep the colours they were polished with;
    // setting the sheet again makes them take the new palette.
    for (QWidget *w : QApplication::allWidgets()) {
        const QString sheet = w->styleSheet();
        if (sheet.isEmpty())
            continue;
        w->setStyleSheet(QString());
        w->setStyleSheet(sheet);
    }
}

bool isDark() { return dark_; }

} // namespace app_palette
