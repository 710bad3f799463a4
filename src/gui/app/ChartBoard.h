// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/sweep/SweepChange.h"

#include <QList>
#include <QObject>

#include <memory>

class CapacitanceChart;
class Chart;
class ChartAreaHint;
class CombinedLogMagChart;
class GroupDelayChart;
class InductanceChart;
class LogMagChart;
class MagnitudeChart;
class MagnitudeZChart;
class PermeabilityChart;
class PhaseChart;
class PolarChart;
class QGridLayout;
class QualityFactorChart;
class RealImaginaryChart;
class SParameterChart;
class SmithChart;
class TDRChart;
class TDRWindow;
class Vantrel;
class VSWRChart;

// The main window's charts: every chart in table order and the lists that say what each one
// shows, the grid the display settings fill, pop-out copies, and the delivery of sweeps and
// references to all of them.
class ChartBoard : public QObject {
    Q_OBJECT
public:
    explicit ChartBoard(Vantrel &window);

    // The charts, owned by the window and hidden until the grid places them.
    void createCharts();
    // The two time-domain charts, which draw `tdrWindow`'s profile.
    void createTdrCharts(TDRWindow *tdrWindow);
    void giveChartsMarkersAndBands();
    // The grid, with the first-start note over it until data arrives.
    QGridLayout *buildGrid();

    // The charts, in the order they are made; each list in the order the display settings show.
    SmithChart *s11SmithChart = nullptr;
    PolarChart *s21PolarChart = nullptr;
    SParameterChart *s11SParameterChart = nullptr;
    SParameterChart *s21SParameterChart = nullptr;
    LogMagChart *s11LogMag = nullptr;
    LogMagChart *s21LogMag = nullptr;
    MagnitudeChart *s11Mag = nullptr;
    MagnitudeChart *s21Mag = nullptr;
    MagnitudeZChart *s11MagZ = nullptr;
    PhaseChart *s11Phase = nullptr;
    PhaseChart *s21Phase = nullptr;
    GroupDelayChart *s11GroupDelay = nullptr;
    CapacitanceChart *s11CapacitanceChart = nullptr;
    InductanceChart *s11InductanceChart = nullptr;
    GroupDelayChart *s21GroupDelay = nullptr;
    PermeabilityChart *permabilityChart = nullptr;
    VSWRChart *s11VSWR = nullptr;
    QualityFactorChart *s11QualityFactor = nullptr;
    RealImaginaryChart *s11RealImaginary = nullptr;
    CombinedLogMagChart *combinedLogMag = nullptr;
    // The turned-round device's charts: a "Measure reversed" result, empty otherwise.
    SmithChart *s22SmithChart = nullptr;
    LogMagChart *s22LogMag = nullptr;
    LogMagChart *s12LogMag = nullptr;
    TDRChart *tdr_chart = nullptr;            // in the TDR window
    TDRChart *tdr_mainwindow_chart = nullptr; // for the chart grid
    QList<Chart *> s11charts;
    QList<Chart *> s21charts;
    QList<Chart *> s22charts;
    QList<Chart *> s12charts;
    QList<Chart *> combinedCharts;
    QList<Chart *> selectable_charts;
    QList<Chart *> subscribing_charts;
    QGridLayout *charts_layout = nullptr;
    // The first-start note in the chart area, until data arrives.
    ChartAreaHint *chartHint = nullptr;

    // A copy of a chart that gets the same data from now on (pop-outs, a chart shown twice).
    Chart *copyChart(Chart *chart);
    void popoutChart(Chart *chart);
    // The chart shown in a cell of the grid, or null (the first-start note is not a chart).
    Chart *chartAt(int row, int column) const;

    // Hands a sweep (copies shared by every chart) to the charts; only `change` differs from
    // the lists they were fed last. `s22` and `s12` go to the turned-round device's charts.
    void feed(const std::shared_ptr<const DatapointList> &s11,
              const std::shared_ptr<const DatapointList> &s21, const SweepChange &change,
              const std::shared_ptr<const DatapointList> &s22,
              const std::shared_ptr<const DatapointList> &s12);
    void setReferences(const std::shared_ptr<const DatapointList> &s11,
                       const std::shared_ptr<const DatapointList> &s21);
    void resetReferences();
    void repaint();
    void setSweepTitle(const QString &title);

private:
    // The chart lists of the charts just made.
    void setLists();
    // A chart of the window's own: pop-outs and trace math reach the window.
    void subscribe(Chart *chart);

    Vantrel &window_;
};
