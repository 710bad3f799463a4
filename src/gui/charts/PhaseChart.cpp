// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/PhaseChart.h"

#include "gui/charts/PhaseMath.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Plots phase in degrees, either straight from each point or from cached unwrapped lists.
// Unwrapping depends on a point's neighbours, so those lists are addressed by index and brought up
// to the data version by syncUnwrap before they are read. A paint chooses minAngle, maxAngle and
// span first, then builds the traces, whose rows depend on that range. The position methods use
// the range of the last paint.
PhaseChart::PhaseChart(const QString &name_, QWidget *parent)
    : FrequencyChart(name_, parent) {
    setUpFrame(40, 20, 250, 250);
    minDisplayValue = ChartNumber::whole(-180);
    maxDisplayValue = ChartNumber::whole(180);
    yMenu->addSeparator();
    unwrapAction = yMenu->addAction(QStringLiteral("Unwrap"));
    unwrapAction->setCheckable(true);
    connect(unwrapAction, &QAction::triggered, this, [this](bool on) { setUnwrap(on); });
}

// Also the path for the menu action and copyTo. setChecked emits no triggered signal, so the
// action's handler does not call back into this.
void PhaseChart::setUnwrap(bool on) {
    unwrap = on;
    unwrapAction->setChecked(on);
    tracesChanged();
    update();
}

void PhaseChart::syncValues() const {
    // Plain angles depend on their own point only.
    if (unwrap)
        syncUnwrap();
}

SweepChange PhaseChart::syncUnwrap() const {
    // angleOf comes through here for every unwrapped point it looks up, so an unchanged version
    // has to return at once.
    if (unwrappedVersion_ == dataVersion())
        return SweepChange::none();
    // The change must be asked for with the old version, before the next line overwrites it.
    const SweepChange change = changeSince(unwrappedVersion_);
    unwrappedVersion_ = dataVersion();
    // A partial change is applied to the sweep alone; the reference is unwrapped again only after
    // a whole change.
    if (change.whole())
        unwrappedReference_.update(reference(), change);
    // The result can reach past the input change, because a new 2π offset shifts the points after
    // it; the wider range is what gets noted.
    const SweepChange changed = unwrappedData_.update(data(), change);
    noteValueChange(changed);
    return changed;
}

double PhaseChart::pseudoAngle(const Datapoint &p) {
    // Rises with atan2(im, re) over (-π, π] at the cost of one division: 0 on the positive
    // real axis, ±1 on the imaginary one, ±2 on the negative real axis (the sign of a zero
    // imaginary part decides, as it does for atan2).
    if (!std::isfinite(p.re) || !std::isfinite(p.im))
        return NAN;
    const double sum = std::abs(p.re) + std::abs(p.im);
    // Both parts zero would make the division below 0 / 0.
    if (sum == 0)
        return 0;
    // For example, (1, 1) gives 0.5, (-1, 1) gives 1.5 and (-1, -1) gives -1.5, in the order of
    // 45, 135 and -135 degrees.
    return std::copysign(1.0 - p.re / sum, p.im);
}

FrequencyChart::Trace PhaseChart::angleTrace(int slot, const DatapointList &points,
                                             bool isReference) const {
    return {slot, &points,
            [this, isReference](size_t i, const Datapoint &p) {
                const double a = angleOf(i, p, isReference);
                return std::isfinite(a) ? a : NAN;
            },
            [this](double a) { return rowOfAngle(a); }, isReference,
            // Unwrapped angles come from a list: compared as they are.
            unwrap ? nullptr : &PhaseChart::pseudoAngle};
}

const std::vector<double> &PhaseChart::unwrappedData() const {
    syncUnwrap();
    return unwrappedData_.degrees();
}

const std::vector<double> &PhaseChart::unwrappedReference() const {
    syncUnwrap();
    return unwrappedReference_.degrees();
}

int PhaseChart::rowOfAngle(double a) const {
    if (!std::isfinite(a))
        return kNoRow;
    return valueRow(a, maxAngle, span, topMargin, chartHeight);
}

double PhaseChart::angleOf(size_t i, const Datapoint &p, bool ref) const {
    if (!unwrap)
        return p.phase() * 180.0 / M_PI;
    const std::vector<double> &u = ref ? unwrappedReference() : unwrappedData();
    // An index past the list falls back to the wrapped phase.
    return i < u.size() ? u[i] : p.phase() * 180.0 / M_PI;
}

int PhaseChart::getYPosition(const Datapoint &p) const {
    if (!unwrap)
        return rowOfAngle(p.phase() * 180.0 / M_PI);
    // The first equal point of the sweep, else of the reference.
    const auto in = [&](const DatapointList &l) {
        // Yields the list's size when the point is absent, which the checks below test for. The
        // search is linear, and duplicates share the angle of the first.
        return size_t(std::find(l.begin(), l.end(), p) - l.begin());
    };
    const size_t i = in(data());
    if (i < data().size())
        return rowOfAngle(angleOf(i, p, false));
    const size_t j = in(reference());
    if (j < reference().size())
        return rowOfAngle(angleOf(j, p, true));
    // A point in neither list has no unwrapped angle, so its wrapped one is used.
    return rowOfAngle(p.phase() * 180.0 / M_PI);
}

// On an axis from 180 to -180, a quarter of the height below the top reads 90.
QVector<double> PhaseChart::valueAtPosition(int y) const {
    return {maxAngle - double(y - topMargin) / chartHeight * span};
}

void PhaseChart::drawValues(QPainter &qp) {
    if (data().empty() && reference().empty())
        return;
    std::pair<double, double> range{NAN, NAN};
    if (!fixedValues && unwrap) {
        // The whole unwrapped list counts, in span or not.
        updateFrequencyRange();
        // The sweep alone sets the range; the reference does so only when there is no sweep.
        Trace t = !data().empty() ? angleTrace(0, data(), false) : angleTrace(1, reference(), true);
        t.reference = false;
        double lo = 0, hi = 0;
        if (finiteExtremes({t}, &lo, &hi))
            range = {lo, hi};
    }
    if (fixedValues) {
        minAngle = minDisplayValue;
        maxAngle = maxDisplayValue;
    } else if (unwrap && std::isfinite(range.first)) {
        // Rounded outwards to whole degrees: -370.4 to 12.3 becomes -371 to 13.
        minAngle = ChartNumber::whole(std::floor(range.first));
        maxAngle = ChartNumber::whole(std::ceil(range.second));
    } else {
        minAngle = ChartNumber::whole(-180);
        maxAngle = ChartNumber::whole(180);
    }
    span = maxAngle - minAngle;
    // A constant phase of exactly 45 has equal floor and ceiling, and span is a divisor.
    if (span == 0)
        span = 0.01;

    drawValueTicks(
        qp, valueTicks(minAngle, maxAngle, chartHeight, valueTickSpacing(), true),
        [this](double a) { return rowOfAngle(a); }, QStringLiteral("°"));
    drawValueEnds(qp, maxAngle.text() + QStringLiteral("°"), topMargin + 5,
                  minAngle.text() + QStringLiteral("°"));
    // Needed here for every mode, as the call above is made only for the automatic unwrapped
    // range.
    updateFrequencyRange();
    drawBandsIfEnabled(qp);
    drawFrequencyTicks(qp);
    const Trace sweep = angleTrace(0, data(), false), ref = angleTrace(1, reference(), true);
    drawTrace(qp, sweep, sweepColor);
    drawTrace(qp, ref, referenceColor);
    drawMarkers(qp, sweep);
}

void PhaseChart::copyTo(Chart *target) const {
    FrequencyChart::copyTo(target);
    static_cast<PhaseChart *>(target)->setUnwrap(unwrap);
}
