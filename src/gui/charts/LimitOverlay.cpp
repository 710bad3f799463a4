// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/LimitOverlay.h"

#include "core/analysis/ChartQuantity.h"
#include "gui/charts/FrequencyChart.h"
#include "gui/charts/LogMagChart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// A return-loss chart drawn positive shows the gain negated; limits stay in gain.
double shown(const FrequencyChart &chart, double value) {
    const auto *logMag = dynamic_cast<const LogMagChart *>(&chart);
    return logMag && logMag->isInverted ? -value : value;
}

const QColor kFail(220, 30, 30);
const QColor kPass(20, 150, 60);

} // namespace

std::optional<int> LimitOverlay::rowOf(const FrequencyChart &chart, double value) {
    const PlotArea area = chart.plotArea();
    const auto at = [&](int y) {
        const QVector<double> v = chart.valueAtPosition(y);
        return v.size() == 1 ? v[0] : std::nan("");
    };
    int lo = area.top, hi = area.top + area.height;
    const double top = at(lo), bottom = at(hi);
    if (!std::isfinite(top) || !std::isfinite(bottom) || top == bottom || !std::isfinite(value))
        return std::nullopt;
    const bool falling = top > bottom; // values fall down the axis, as on most charts
    if (value > std::max(top, bottom) || value < std::min(top, bottom))
        return std::nullopt;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const bool above = falling ? at(mid) > value : at(mid) < value;
        (above ? lo : hi) = mid;
    }
    return std::abs(at(lo) - value) <= std::abs(at(hi) - value) ? lo : hi;
}

void LimitOverlay::draw(QPainter &painter, const FrequencyChart &chart,
                        const LimitSegments &limits) {
    LimitSegments mine;
    for (const LimitSegment &s : limits)
        if (s.chart == chart.name)
            mine.push_back(s);
    if (mine.empty())
        return;
    const PlotArea area = chart.plotArea();
    painter.save();
    painter.setClipRect(area.left, area.top, area.width + 1, area.height + 1);
    const auto column = [&](int64_t f) { return chart.getXPosition(Datapoint(f, 0, 0)); };
    painter.setPen(QPen(kFail, 2, Qt::DashLine));
    for (const LimitSegment &s : mine)
        for (const std::optional<double> &bound : {s.lower, s.upper})
            if (bound)
                if (const auto y = rowOf(chart, shown(chart, *bound)))
                    painter.drawLine(column(s.startHz), *y, column(s.stopHz), *y);

    // Only the sweep is judged; the limits list is the chart's own, read from its own list.
    const DatapointList &points = chart.data();
    const LimitCheck &check = chart.limitCheck();
    painter.setPen(QPen(kFail, 2));
    for (const LimitViolation &v : check.violations) {
        if (v.index < 0 || size_t(v.index) >= points.size())
            continue;
        const Datapoint &p = points[size_t(v.index)];
        const int x = chart.getXPosition(p);
        int y = chart.getYPosition(p);
        if (y == FrequencyChart::kNoRow)
            y = area.top + area.height; // a missing point: marked on the axis
        painter.drawLine(x - 3, y - 3, x + 3, y + 3);
        painter.drawLine(x - 3, y + 3, x + 3, y - 3);
    }
    painter.restore();

    if (points.empty() || check.checkedPoints == 0)
        return;
    const QString text = check.pass ? QStringLiteral("PASS") : QStringLiteral("FAIL");
    QFont font = painter.font();
    font.setBold(true);
    painter.save();
    painter.setFont(font);
    const QFontMetrics fm(font);
    // In the frame's top margin, right-aligned: the plot's corners belong to the traces and
    // the memories' legend.
    const int height = std::min(fm.height() + 4, std::max(area.top - 2, fm.height()));
    QRect box(area.left + area.width - fm.horizontalAdvance(text) - 10,
              std::max(0, area.top - height - 1), fm.horizontalAdvance(text) + 10, height);
    // A narrow chart's title reaches there: the badge goes into the plot's lower right corner
    // instead (the upper left holds the memories' legend).
    const int titleEnd = 3 + QFontMetrics(chart.font()).horizontalAdvance(chart.shownTitle());
    if (box.left() < titleEnd + 4)
        box.moveTop(area.top + area.height - box.height() - 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(check.pass ? kPass : kFail);
    painter.drawRect(box);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}
