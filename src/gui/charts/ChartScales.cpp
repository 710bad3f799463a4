// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/charts/ChartScales.h"

#include "core/rf/Decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// More grid lines than this cannot be told apart on any screen; a typed absurd span must not
// make a paint loop for minutes.
constexpr double kMaxGridLines = 1000;

// Rounds a computed frequency to whole Hz. NaN and infinities give -1, and values from 9.0e18 up
// or -9.0e18 down go to the int64_t limits, because casting a double outside the integer's range
// is undefined.
int64_t roundHz(double v) {
    if (!std::isfinite(v))
        return -1;
    if (v >= 9.0e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.0e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(std::nearbyint(v));
}
} // namespace

QString ChartNumber::text() const {
    if (!integer || !std::isfinite(value))
        return plain_decimal_text(value);
    // Rounding a value such as -0.3 gives negative zero, whose sign must not reach a label.
    QString t = fixed_decimals_text(std::nearbyint(value), 0);
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

double roundTo(double v, int decimals) { return round_decimals(v, decimals); }

namespace {
struct Prefix {
    double unit;
    QChar letter; // null for Hz
};
// Picks the largest unit not above the size of f. The choice is made before any rounding, so
// 999999999 Hz stays in M and shortenFrequency() shows it as "1000M".
Prefix prefixOf(double f) {
    const double a = std::abs(f);
    if (a >= 1e9)
        return {1e9, QLatin1Char('G')};
    if (a >= 1e6)
        return {1e6, QLatin1Char('M')};
    if (a >= 1e3)
        return {1e3, QLatin1Char('k')};
    return {1, QChar()};
}
QString withPrefix(double f, int decimals) {
    const Prefix p = prefixOf(f);
    QString text = QString::number(f / p.unit, 'f', std::clamp(decimals, 0, 9));
    // Zeros are cut only behind a decimal point: "1.500" becomes "1.5", while "100" keeps its
    // zeros.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return p.letter.isNull() ? text : text + p.letter;
}
} // namespace

QString shortenFrequency(int64_t f) { return withPrefix(double(f), 3); }

QString frequencyTickText(int64_t f, double step) {
    const Prefix p = prefixOf(double(f));
    // Takes as many decimals as the step needs in the unit of f. A step of 50000 at 2450000 Hz is
    // 0.05 M, so two decimals give "2.45M". The 1e-9 keeps rounding noise at an exact power of ten
    // from adding a decimal.
    const int decimals = step > 0 ? int(std::ceil(-std::log10(step / p.unit) - 1e-9)) : 3;
    return withPrefix(double(f), std::max(0, decimals));
}

// Gives the smallest 1, 2, 5 or 10 times a power of ten that reaches the minimum: 0.03 has the
// decade 0.01 and gives 0.05. A minimum that is zero, negative or not finite gives 1, so callers
// always have a step to divide by.
double niceStep(double minimum) {
    if (!(minimum > 0) || !std::isfinite(minimum))
        return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(minimum)));
    // The small tolerance accepts a minimum that rounding left a hair above a nice step, instead
    // of jumping to the next one.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * decade >= minimum * (1 - 1e-12))
            return m * decade;
    return 10 * decade;
}

namespace {
// Above 10 the steps are parts of a half turn rather than 1-2-5: 20 gives 30. Beyond 180 they are
// multiples of 180, so 400 gives 5 * 180 = 900.
double angleStep(double minimum) {
    if (minimum <= 10)
        return niceStep(minimum);
    for (double s : {15.0, 30.0, 45.0, 90.0, 180.0})
        if (s >= minimum)
            return s;
    return 180 * niceStep(minimum / 180);
}
} // namespace

QString ValueTicks::text(double v) const {
    if (v == 0)
        return QStringLiteral("0");
    return QString::number(v, 'f', decimals);
}

// Returns the multiples of a nice step that lie strictly between lo and hi. For -3 to 7 over 200
// pixels with 40 between rows, at most 5 intervals fit, the step is 2 and the values are -2, 0, 2,
// 4 and 6. An empty or non-finite span, or no height, gives no values.
ValueTicks valueTicks(double lo, double hi, int height, int minSpacing, bool angles) {
    ValueTicks t;
    const double span = hi - lo;
    if (!(span > 0) || !std::isfinite(span) || height <= 0)
        return t;
    const int most = std::max(1, height / std::max(1, minSpacing));
    const double least = span / most;
    t.step = angles ? angleStep(least) : niceStep(least);
    t.decimals = stepDecimals(t.step);
    const double first = std::ceil(lo / t.step - 1e-9);
    for (double k = first;; ++k) {
        // A multiple of the step, rounded to its decimals so a label reads what the row shows.
        const double v =
            std::round(k * t.step * std::pow(10.0, t.decimals)) / std::pow(10.0, t.decimals);
        // A value on either end of the range is left out, within a billionth of a step. The count
        // test is a second stop, which holds the list to most + 2 values.
        if (v >= hi - t.step * 1e-9 || t.values.size() > size_t(most) + 1)
            break;
        if (v > lo + t.step * 1e-9)
            t.values.push_back(v == 0 ? 0.0 : v);
    }
    return t;
}

// Widens a range to exactly the given number of nice steps, starting on a multiple of the step.
// Reversed or non-finite ranges and a count below 1 come back unchanged.
ValueRange alignToDivisions(double lo, double hi, int divisions) {
    if (divisions < 1 || !std::isfinite(hi - lo) || hi < lo)
        return {lo, hi};
    if (hi == lo) {
        // One value: the divisions of its small range, the value near the middle.
        const ValueRange r = degenerateRange(lo);
        // For 50 with 5 divisions the small range is 45 to 55 and the step 2; the start 45 / 2 =
        // 22.5 rounds to 23 steps, giving 46 to 56. The start stays on a multiple of the step, so
        // the value may sit off centre.
        const double step = niceStep((r.max - r.min) / divisions);
        const double start = std::round((lo - divisions * step / 2) / step) * step;
        return {start, start + divisions * step};
    }
    // Rounding the start down can leave the top short, so the step grows until the range covers
    // hi. For 9 to 51 in 5 divisions, step 10 reaches only 50, and step 20 gives 0 to 100. The
    // factor 1.5 moves niceStep() on by one: 1 to 2, 2 to 5, 5 to 10.
    for (double step = niceStep((hi - lo) / divisions); std::isfinite(step);
         step = niceStep(step * 1.5)) {
        const double start = std::floor(lo / step + 1e-9) * step;
        if (start + divisions * step >= hi - step * 1e-9)
            return {start, start + divisions * step};
    }
    return {lo, hi};
}

// Counts the decimals needed to write a 1-2-5 step exactly: 0.05 needs 2, and steps of 1 or more
// need none. The result is held to 12.
int stepDecimals(double step) {
    if (!(step > 0) || !std::isfinite(step))
        return 0;
    return std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 12);
}

ValueRange degenerateRange(double v) {
    if (!std::isfinite(v) || v == 0)
        return {-1, 1};
    // A tenth of the value's size on either side, on a 1-2-5 step: 50 gives 45..55.
    const double half = niceStep(std::abs(v) / 10);
    return {v - half, v + half};
}

QString tickValueText(double v) {
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return plain_decimal_text(v);
    // Larger values get fewer decimals: two up to 10, one above that up to 100, none beyond, so
    // 12.34 reads 12.3. Zero has been handled already, as it has no logarithm.
    const int digits = int(std::clamp(std::floor(3.0 - std::log10(std::abs(v))), 0.0, 2.0));
    if (digits == 0)
        return ChartNumber::whole(std::nearbyint(v)).text();
    return plain_decimal_text(round_decimals(v, digits));
}

QString tickValueText(ChartNumber v) {
    if (v.integer && std::isfinite(v.value))
        return v.text();
    return tickValueText(v.value);
}

// A whole number passes through untouched so that it keeps printing without decimals.
ChartNumber roundedTo(ChartNumber v, int decimals) {
    return v.integer ? v : ChartNumber::real(round_decimals(v.value, decimals));
}

// Turns a pixel column into a frequency, or -1 when the axis has no span. With limit, columns
// outside the plot give the nearest end; without it, the scale runs on past the edges.
int64_t FrequencyAxis::frequencyAt(int x, bool limit) const {
    if (fstop - fstart <= 0)
        return -1;
    const double absx = x - left;
    if (limit && absx < 0)
        return fstart;
    if (limit && absx > width)
        return fstop;
    // Equal distances are equal ratios here: halfway between 1 MHz and 100 MHz is 10 MHz, where
    // the linear axis gives 50.5 MHz.
    if (logarithmic) {
        const double lo = std::log(double(fstart));
        return roundHz(std::exp(lo + absx * (std::log(double(fstop)) - lo) / width));
    }
    return roundHz(double(fstart) + absx * double(fstop - fstart) / width);
}

// Finds where the line from p to d crosses the top or bottom edge that d lies beyond. It returns p
// when d is within the plot's rows or the line runs level with the edge. Only rows are checked, so
// the result may lie left or right of the plot.
QPointF clipToEdge(const PlotArea &area, QPointF p, QPointF d) {
    double edgeY;
    if (d.y() < area.top)
        edgeY = area.top;
    else if (d.y() > area.top + area.height)
        edgeY = area.top + area.height;
    else
        return p;
    const QPointF e0(area.left, edgeY);
    const QPointF dir = d - p;
    // The normal of the line p to d, used to intersect it with the edge. In a 100 by 100 plot at
    // the origin, p (50, 50) and d (70, 150) give t = 0.6, so the point is (60, 100).
    const double nx = -dir.y(), ny = dir.x();
    const double ne = nx * area.width; // n . (width, 0)
    if (ne == 0)
        return p;
    const double t = (nx * (p.x() - e0.x()) + ny * (p.y() - e0.y())) / ne;
    return {e0.x() + t * area.width, edgeY};
}

// Lists the ticks from left to right, with the start and stop labels at the ends. An axis under
// 100 pixels wide or without a span gets the start label alone. An empty labelWidth counts 7
// pixels a character.
std::vector<AxisTick> frequencyTicks(const FrequencyAxis &axis,
                                     const std::function<int(const QString &)> &labelWidth) {
    const auto widthOf = [&](const QString &text) {
        return labelWidth ? labelWidth(text) : 7 * int(text.size());
    };
    std::vector<AxisTick> ticks;
    ticks.push_back({axis.left, shortenFrequency(axis.fstart)});
    if (axis.width < 100 || axis.fstop <= axis.fstart)
        return ticks;
    const int right = axis.left + axis.width;
    const QString stopText = shortenFrequency(axis.fstop);
    // Logarithmic ticks are spaced evenly in pixels, about 100 apart, and labelled with whatever
    // frequency falls there, so the labels need not be round numbers.
    if (axis.logarithmic) {
        const int n = axis.width / 100;
        const double lo = std::log(double(axis.fstart)), hi = std::log(double(axis.fstop));
        for (int i = 1; i < n; ++i) {
            const int x = axis.left + roundPixel(double(i) * axis.width / n);
            ticks.push_back({x, shortenFrequency(roundHz(std::exp(lo + i * (hi - lo) / n)))});
        }
        ticks.push_back({right, stopText});
        return ticks;
    }
    // Labels start 20 pixels left of their tick; neighbours keep a gap of two characters. The
    // step is the smallest 1-2-5 step whose labels all fit; ticks too close to the two end
    // labels go without.
    const int gap = std::max(8, 2 * widthOf(QStringLiteral("0")));
    const double span = double(axis.fstop - axis.fstart);
    // The first try assumes short labels ("500M"); a step too small for its labels is raised.
    const int widest = widthOf(QStringLiteral("000M"));
    const auto start = [](int x) { return x - 20; };
    std::vector<AxisTick> inner;
    // Each round tries one step from scratch. With 7-pixel characters, a 100 MHz span over 500
    // pixels starts from 100 * (28 + 14) / 500 = 8.4 MHz, which becomes 10 MHz.
    for (double step = niceStep(span * (widest + gap) / axis.width);; step = niceStep(step * 1.5)) {
        inner.clear();
        bool fits = true;
        int previousEnd = start(axis.left) + widthOf(ticks.front().text);
        int previousX = axis.left;
        // Starts at the first multiple above fstart, since fstart has its own label.
        for (double k = std::floor(double(axis.fstart) / step) + 1; fits; ++k) {
            const int64_t f = int64_t(std::llround(k * step));
            if (f >= axis.fstop)
                break;
            const int x = axis.xOf(f);
            const QString text = frequencyTickText(f, step);
            const int w = widthOf(text);
            if (start(x) + w + gap > start(right))
                break; // too close to the stop label: left out
            if (start(x) < previousEnd + gap) {
                // Only the start label may crowd the first tick; any other crowding means the
                // step is too small.
                if (previousX != axis.left)
                    fits = false;
                continue;
            }
            inner.push_back({x, text});
            previousEnd = start(x) + w;
            previousX = x;
        }
        // A step as wide as the span ends the search even if labels still crowd, so the loop
        // always finishes.
        if (fits || step >= span)
            break;
    }
    ticks.insert(ticks.end(), inner.begin(), inner.end());
    ticks.push_back({right, stopText});
    return ticks;
}

// Chooses the line distance by the span and counts how many steps fit in it. For -80 to 0 with a
// span of 80 the step is 10 and the lines run from -70 to 0.
DbGrid dbGrid(double minValue, double maxValue, double span, int top, int height) {
    DbGrid g;
    double count, first;
    if (span >= 50) {
        g.step = 10;
        count = std::floor(span / 10);
        first = std::ceil(minValue / 10) * 10;
    } else if (span >= 20) {
        g.step = 5;
        count = std::floor(span / 5);
        first = std::ceil(minValue / 5) * 5;
    } else if (span >= 10) {
        g.step = 2;
        count = std::floor(span / 2);
        first = std::ceil(minValue / 2) * 2;
    } else if (span >= 5) {
        g.step = 1;
        count = std::floor(span);
        first = std::ceil(minValue);
    } else if (span >= 2) {
        g.step = 0.5;
        count = std::floor(span * 2);
        first = std::ceil(minValue * 2) / 2;
    } else {
        g.step = 0.1;
        count = std::floor(span * 10);
        first = std::ceil(minValue * 10) / 10;
    }
    // Converting an infinite or NaN count to int is undefined, so such a range returns its step
    // without lines.
    if (!std::isfinite(count) || !std::isfinite(first))
        return g;
    count = std::min(count, kMaxGridLines);
    // A line on the bottom edge is skipped by starting one step higher; the count stays, so the
    // last line can land on maxValue.
    if (first == minValue)
        first += g.step;
    for (int i = 0; i < int(count); ++i) {
        const double v = first + i * g.step;
        // The line at maxValue keeps its tick but with an empty label.
        QString label;
        if (v != maxValue)
            label = g.step < 1 ? plain_decimal_text(round_decimals(v, 1))
                               : ChartNumber::whole(v).text();
        g.values.push_back(v);
        g.ticks.push_back({valueRow(v, maxValue, span, top, height), label});
    }
    return g;
}

// Moves both ends outward to multiples of ten: -37 to -2 gives -40 to 0. The negated test also
// catches NaN.
SnappedRange snapOutwardTo10(double minimum, double maximum) {
    // No value at all (every point -inf dB, an ideal open's gain): the bottom 100 dB.
    if (!(minimum <= maximum))
        return {ChartNumber::whole(-100), ChartNumber::whole(0)};
    double lo = 10 * std::floor(minimum / 10), hi = 10 * std::ceil(maximum / 10);
    // Values all on one multiple of ten (0 dB everywhere): ten dB either side.
    if (lo == hi) {
        lo -= 10;
        hi += 10;
    }
    return {ChartNumber::whole(lo), ChartNumber::whole(hi)};
}

// Works out the plot corners, in pixels, that the zoomed view should span, keeping the point under
// the pointer in place. With a 1000-pixel plot at 0, the pointer at 250 and one notch in, the
// corners are 25 and 925, and 250 is still a quarter of the way along. A zero delta returns false
// and leaves out untouched.
bool wheelZoomCorners(const PlotArea &area, int delta, int pointerX, int pointerY, bool zoomX,
                      bool zoomY, ZoomCorners *out) {
    if (delta == 0)
        return false;
    const bool in = delta > 0;
    const double rate = std::abs(delta) / 120.0;
    // A notch of 120 takes a tenth off going in and adds a ninth going out, so one undoes the
    // other: 0.9 * 10 / 9 = 1.
    const double divisor = in ? 10.0 : 9.0;
    const double zx = zoomX ? rate * area.width / divisor : 0.0;
    const double zy = zoomY ? rate * area.height / divisor : 0.0;
    const double rx = std::max(0, pointerX - area.left) / double(area.width);
    const double ry = std::max(0, pointerY - area.top) / double(area.height);
    const double sign = in ? 1.0 : -1.0;
    out->x1 = truncPixel(area.left + sign * rx * zx);
    out->y1 = truncPixel(area.top + sign * ry * zy);
    out->x2 = truncPixel(area.left + area.width - sign * (1 - rx) * zx);
    out->y2 = truncPixel(area.top + area.height - sign * (1 - ry) * zy);
    return true;
}

// An end counts as inside only when strictly between fstart and fstop; the rectangle is cut at the
// plot's side where the other end falls outside. With neither end inside it is empty.
QRect bandRect(const FrequencyAxis &axis, const PlotArea &area, const ChartBand &band) {
    const bool startInside = axis.fstart < band.start && band.start < axis.fstop;
    const bool endInside = axis.fstart < band.end && band.end < axis.fstop;
    int x1, x2;
    if (startInside && endInside) {
        x1 = axis.xOf(band.start);
        x2 = axis.xOf(band.end);
    } else if (startInside) {
        x1 = axis.xOf(band.start);
        x2 = area.left + area.width;
    } else if (endInside) {
        x1 = area.left + 1;
        x2 = axis.xOf(band.end);
    } else {
        return {};
    }
    return QRect(x1, area.top, x2 - x1, area.height);
}

// The top is the next whole number, at least 3 and never above maxDisplayValue: 4.2 gives 5 if the
// limit allows. An infinite VSWR gives the limit itself.
ChartNumber vswrTop(double largestVswr, ChartNumber maxDisplayValue) {
    const double top = std::ceil(std::max(3.0, largestVswr));
    if (!(top < maxDisplayValue.value))
        return maxDisplayValue;
    return ChartNumber::whole(top);
}

RealImagRange realImagRange(double minReal, double maxReal, double minImag, double maxImag) {
    // No finite value on an axis (an ideal open's impedance) starts from nothing, not from the
    // inverted starting extremes.
    if (!(minReal <= maxReal))
        minReal = maxReal = 0;
    if (!(minImag <= maxImag))
        minImag = maxImag = 0;
    // The real axis reaches at least 8 and never starts below 0: 12.3 to 50.2 gives 12 to 51.
    double rMax = std::max(8.0, std::ceil(maxReal));
    double rMin = std::max(0.0, std::floor(minReal));
    double xMax = std::ceil(maxImag);
    double xMin = std::floor(minImag);
    bool xMaxWhole = true, xMinWhole = true;
    // The imaginary axis spans at least 8. Values from 1.2 to 4.7 round to 1 to 5, and the missing
    // 4 is split to give -1 to 7; an odd remainder puts the extra unit on top.
    if (xMax - xMin < 8) {
        const double missing = 8 - (xMax - xMin);
        xMax += std::ceil(missing / 2);
        xMin -= std::floor(missing / 2);
    }
    if (-2 < xMax && xMax < 0)
        xMax = 0;
    if (0 < xMin && xMin < 2)
        xMin = 0;
    // Stretches one end so that zero falls on one of eight equal divisions. When one side is
    // smaller than a division it becomes exactly one: -70 to 2 turns into -70 to 10. A stretched
    // end can be a fraction, so it is no longer marked whole.
    if (xMax - xMin > 8 && xMin < 0 && 0 < xMax) {
        const double step = (xMax - xMin) / 8;
        if (xMax < step) {
            xMax = -xMin / 7;
            xMaxWhole = false;
        } else if (-xMin < step) {
            xMin = -xMax / 7;
            xMinWhole = false;
        } else {
            // Both sides hold at least one division here, so k is 1 or more and the division by it
            // is defined. For -25 to 55, k is 2 and the top becomes 6 * 12.5 = 75. Rounding k down
            // only enlarges the divisions, so no data is cut off.
            const double k = std::floor(-xMin / step);
            xMax = (8 - k) * (-xMin / k);
            xMaxWhole = false;
        }
    }
    const auto number = [](double v, bool whole) {
        return whole ? ChartNumber::whole(v) : ChartNumber::real(v);
    };
    return {ChartNumber::whole(rMin), ChartNumber::whole(rMax), number(xMin, xMinWhole),
            number(xMax, xMaxWhole)};
}

// Rounds up to one leading digit: 37 gives 40 and 230 gives 300, while anything between 0 and 1
// gives 1. Zero, negative or non-finite input gives 0.
ChartNumber qualityTop(double largestQ) {
    if (!(largestQ > 0) || !std::isfinite(largestQ))
        return ChartNumber::whole(0);
    const double s = std::max(0.0, std::floor(std::log10(largestQ)));
    const double unit = std::pow(10.0, s);
    return ChartNumber::whole(std::ceil(largestQ / unit) * unit);
}

// Precision falls as Q grows: 9.876 reads 9.88, 12.34 reads 12.3 and 25.6 reads 26. The limits are
// tested on the unrounded value.
QString qualityText(ChartNumber q) {
    if (q.value < 10)
        return roundedTo(q, 2).text();
    if (q.value < 20)
        return roundedTo(q, 1).text();
    return ChartNumber::whole(std::nearbyint(q.value)).text();
}
