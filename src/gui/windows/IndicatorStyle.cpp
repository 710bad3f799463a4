// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/IndicatorStyle.h"

#include "gui/widgets/Contrast.h"
#include "gui/windows/AppPalette.h"

#include <QPainter>
#include <QStyleOption>

IndicatorStyle::IndicatorStyle(QStyle *base)
    : QProxyStyle(base) {}

QColor IndicatorStyle::frameColor(const QPalette &palette, bool enabled) {
    const QColor window = palette.color(QPalette::Window);
    // A disabled box may be fainter, but it still shows where it is.
    return contrast::readable(palette.color(QPalette::Mid), window, enabled ? 3.3 : 1.8);
}

void IndicatorStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                   QPainter *painter, const QWidget *widget) const {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!app_palette::isDark() || !option || !painter ||
        (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton))
        return;
    // A keyboard focus frame is already drawn in the highlight colour.
    if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange))
        return;
    const bool enabled = option->state & State_Enabled;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(frameColor(option->palette, enabled), 1));
    const QRect r = option->rect;
    if (element == PE_IndicatorCheckBox) {
        // On the base style's own frame: half-pixel offset so the line covers whole pixels.
        painter->translate(0.5, 0.5);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        const QPointF centre = r.center() + QPoint(1, 1);
        const qreal radius = (r.width() + (r.width() + 1) % 2) / 2.0 - 1;
        painter->drawEllipse(centre, radius, radius);
    }
    painter->restore();
}
