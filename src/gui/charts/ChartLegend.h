// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <memory>

class FrequencyChart;
class QPainter;

// A trace drawn beside the sweep (a memory or a hold trace) or only named in the legend (the
// reference, which the chart draws itself).
struct MemoryTrace {
    QString name;
    QColor color;
    std::shared_ptr<const DatapointList> points;
    bool drawn = true;
};

// The legend of a chart's memories in the plot's top left corner: one line per trace in its
// colour, "(outside the shown range)" after one whose frequencies miss the shown span, and the
// trace math shown ("Data / Memory 2") first.
class ChartLegend {
public:
    static void draw(QPainter &painter, const FrequencyChart &chart,
                     const QVector<MemoryTrace> &traces, const QString &mathText);
    // The legend's lines, as drawn.
    static QStringList lines(const FrequencyChart &chart, const QVector<MemoryTrace> &traces,
                             const QString &mathText);
};
