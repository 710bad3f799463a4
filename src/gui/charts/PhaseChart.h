// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gui/charts/FrequencyChart.h"
#include "gui/charts/PhaseUnwrap.h"

#include <vector>

// The phase in degrees against frequency ("S11 Phase", "S21 Phase"), wrapped to -180...180 or,
// with "Unwrap", continuous across the sweep with a range that follows it.
class PhaseChart : public FrequencyChart {
    Q_OBJECT
public:
    explicit PhaseChart(const QString &name, QWidget *parent = nullptr);

    void setUnwrap(bool on);
    int getYPosition(const Datapoint &point) const override;
    QVector<double> valueAtPosition(int y) const override;
    // Unwrapped phases in degrees, rebuilt once after each change of the lists.
    const std::vector<double> &unwrappedData() const;
    const std::vector<double> &unwrappedReference() const;

    ChartNumber minAngle = ChartNumber::whole(0);
    ChartNumber maxAngle = ChartNumber::whole(0);
    double span = 0;
    bool unwrap = false;
    QAction *unwrapAction = nullptr;

protected:
    void drawValues(QPainter &painter) override;
    void syncValues() const override;
    Chart *createCopy() const override { return new PhaseChart(name); }
    void copyTo(Chart *target) const override;

private:
    int rowOfAngle(double degrees) const;
    double angleOf(size_t index, const Datapoint &p, bool reference) const;
    // A number that orders points as their angle does, without the arc tangent.
    static double pseudoAngle(const Datapoint &p);
    // The angles of a list as a trace.
    Trace angleTrace(int slot, const DatapointList &points, bool isReference) const;

    // Brings both unwrapped phases up to the data version and notes what changed of the
    // sweep's.
    SweepChange syncUnwrap() const;
    mutable PhaseUnwrap unwrappedData_, unwrappedReference_;
    mutable uint64_t unwrappedVersion_ = ~uint64_t(0);
};
