// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ChartLegend.h"

#include "gui/charts/FrequencyChart.h"

#include <QFontMetrics>
#include <QPainter>

QStringList ChartLegend::lines(const FrequencyChart &chart, const QVector<MemoryTrace> &traces,
                               const QString &mathText) {
    QStringList out;
    if (!mathText.isEmpty())
        out << mathText;
    for (const MemoryTrace &t : traces) {
        if (!t.points || t.points->empty()) {
            out << t.name + QStringLiteral(" (empty)");
            continue;
        }
        const bool outside =
            t.points->front().freq > chart.fstop || t.points->back().freq < chart.fstart;
        out << (outside ? t.name + QStringLiteral(" (outside the shown range)") : t.name);
    }
    return out;
}

void ChartLegend::draw(QPainter &painter, const FrequencyChart &chart,
                       const QVector<MemoryTrace> &traces, const QString &mathText) {
    QStringList text = lines(chart, traces, mathText);
    if (text.isEmpty())
        return;
    const PlotArea area = chart.plotArea();
    const QFontMetrics fm(chart.font());
    const int swatch = fm.height() / 2;
    // Held to the plot: a long name is cut short with "…" rather than run off the chart.
    const int room = std::max(20, area.width - swatch - 20);
    int width = 0;
    static const QString outside = QStringLiteral(" (outside the shown range)");
    for (QString &line : text) {
        // The name gives way, never the note after it.
        if (line.endsWith(outside) && fm.horizontalAdvance(line) > room) {
            const QString name = line.left(line.size() - outside.size());
            // On a chart too narrow for the whole note, its short form.
            static const QString brief = QStringLiteral(" (outside)");
            const QString note =
                fm.horizontalAdvance(QStringLiteral("M\u2026") + outside) <= room ? outside : brief;
            line = fm.elidedText(name, Qt::ElideRight,
                                 std::max(fm.horizontalAdvance(QStringLiteral("M\u2026")),
                                          room - fm.horizontalAdvance(note))) +
                   note;
        } else {
            line = fm.elidedText(line, Qt::ElideRight, room);
        }
        width = std::max(width, fm.horizontalAdvance(line));
    }
    const QRect box(area.left + 4, area.top + 2, width + swatch + 12,
                    fm.height() * text.size() + 4);
    painter.save();
    // An opaque box: the legend reads over any trace.
    QColor back = chart.backgroundColor;
    back.setAlpha(230);
    painter.setPen(chart.foregroundColor);
    painter.setBrush(back);
    painter.drawRect(box);
    const int offset = mathText.isEmpty() ? 0 : 1;
    for (int i = 0; i < text.size(); ++i) {
        const int baseline = box.top() + 2 + fm.ascent() + i * fm.height();
        if (i >= offset) {
            QColor c = traces[i - offset].color;
            c.setAlpha(255); // a faint trace colour still shows in its swatch
            painter.fillRect(box.left() + 4, baseline - swatch, swatch, swatch, c);
        }
        painter.setPen(chart.textColor);
        painter.drawText(box.left() + 8 + swatch, baseline, text[i]);
    }
    painter.restore();
}
