// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

class Chart;
class LogMagChart;
class Marker;
class QFont;
class QString;

// The main window's chart grid and marker column as the display settings change them.
class DisplayBoard {
public:
    virtual ~DisplayBoard() = default;

    // Every chart that is drawn, pop-outs and copies included.
    virtual const QList<Chart *> &charts() const = 0;
    // The charts the grid offers, by name.
    virtual const QList<Chart *> &selectableCharts() const = 0;
    virtual const QList<Chart *> &s11Charts() const = 0;
    // S11 in dB: the chart that shows the return loss.
    virtual LogMagChart &returnLossChart() = 0;
    // Shows the chart named `name` in the grid cell, or nothing ("None"); a chart already shown
    // in another cell is shown as a copy.
    virtual void placeChart(int row, int column, const QString &name) = 0;
    // A new marker at the end of the marker column and its control row.
    virtual void addMarker(Marker *marker) = 0;
    // The last marker leaves the column and is deleted.
    virtual void removeLastMarker() = 0;
    virtual void changeFont(const QFont &font) = 0;
    // How much the window's font enlarged the boxes.
    virtual double scaleFactor() const = 0;
};
