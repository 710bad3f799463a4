// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The application's style with check box and radio button frames that stay visible in the
// dark mode: the usual styles draw them a shade darker than the window, which on a dark
// window is almost black on black. In the light mode everything is drawn as the base style
// draws it.
class IndicatorStyle : public QProxyStyle {
public:
    explicit IndicatorStyle(QStyle *base = nullptr);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

    // The frame colour for an indicator drawn with `palette` (enabled or not).
    static QColor frameColor(const QPalette &palette, bool enabled);
};
