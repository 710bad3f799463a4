// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/DualTraceChart.h"

// Resistance and reactance of S11 in ohms ("S11 R+jX") on a left (R) and a right (X) axis with
// their own limits; zooming and panning fix both axes together.
class RealImaginaryChart : public DualTraceChart {
    Q_OBJECT
public:
    explicit RealImaginaryChart(const QString &name, QWidget *parent = nullptr);

    double reValue(const Datapoint &p) const override { return p.impedance().real(); }
    double imValue(const Datapoint &p) const override { return p.impedance().imag(); }
    int reRow(double value) const override;
    int imRow(double value) const override;

    void setFixedValues(bool fixed) override;
    void setMinimumRealValue();
    void setMaximumRealValue();
    void setMinimumImagValue();
    void setMaximumImagValue();
    QVector<double> valueAtPosition(int y) const override;
    void zoomTo(int x1, int y1, int x2, int y2) override;
    void updateMenu() override;

    ChartNumber minDisplayReal = ChartNumber::whole(0);
    ChartNumber maxDisplayReal = ChartNumber::whole(100);
    ChartNumber minDisplayImag = ChartNumber::whole(-100);
    ChartNumber maxDisplayImag = ChartNumber::whole(100);
    // The range of the last paint.
    ChartNumber min_real = ChartNumber::whole(0), max_real = ChartNumber::whole(0);
    ChartNumber min_imag = ChartNumber::whole(0), max_imag = ChartNumber::whole(0);
    double span_real = 0.01;
    double span_imag = 0.01;
    // Divisions of the grid at the last automatic paint.
    int gridDivisions() const { return divisions_; }

    QAction *yMaximumRealAction = nullptr;
    QAction *yMinimumRealAction = nullptr;
    QAction *yMaximumImagAction = nullptr;
    QAction *yMinimumImagAction = nullptr;

protected:
    QString unit() const override { return QStringLiteral("\u2126"); }
    void drawValues(QPainter &painter) override;
    Chart *createCopy() const override { return new RealImaginaryChart(name); }
    void copyTo(Chart *target) const override;

private:
    // The grid's divisions for an automatic range: the count that wastes least of both axes.
    int bestDivisions(const RealImagRange &range) const;
    int divisions_ = 5;
    // One limit dialog: a new value is refused while fixed when it would empty its axis.
    void askLimit(const QString &title, const QString &label, ChartNumber &limit,
                  const ChartNumber &other, bool isMinimum);
};
