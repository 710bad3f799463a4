#include "gui/charts/ChartScales.h"

#include "core/rf/Decimal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// More grid lines than this cannot be told apart on any screen; a typed absurd span must not
// make a paint loop for minutes.
constexpr double kMaxGridLines = 1000;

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
    QString t = fixed_decimals_text(std::nearbyint(value), 0);
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

double roundTo(double v, int decimals) { return round_decimals(v, decimals); }

QString shortenFrequency(int64_t f) {
    if (f < 50000)
        return QString::number(f);
    if (f < 5000000)
        return ChartNumber::whole(std::nearbyint(double(f) / 1000.0)).text() + QLatin1Char('k');
    if (f < 50000000)
        return plain_decimal_text(round_decimals(double(f) / 1.0e6, 2)) + QLatin1Char('M');
    return plain_decimal_text(round_decimals(double(f) / 1.0e6, 1)) + QLatin1Char('M');
}

QString tickValueText(double v) {
    if (v == 0)
        return QStringLiteral("0");
    if (!std::isfinite(v))
        return plain_decimal_text(v);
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

ChartNumber roundedTo(ChartNumber v, int decimals) {
    return v.integer ? v : ChartNumber::real(round_decimals(v.value, decimals));
}

int64_t FrequencyAxis::frequencyAt(int x, bool limit) const {
    if (fstop - fstart <= 0)
        return -1;
    const double absx = x - left;
    if (limit && absx < 0)
        return fstart;
    if (limit && absx > width)
        return fstop;
    if (logarithmic) {
        const double lo = std::log(double(fstart));
        return roundHz(std::exp(lo + absx * (std::log(double(fstop)) - lo) / width));
    }
    return roundHz(double(fstart) + absx * double(fstop - fstart) / width);
}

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
    const double nx = -dir.y(), ny = dir.x();
    const double ne = nx * area.width; // n . (width, 0)
    if (ne == 0)
        return p;
    const double t = (nx * (p.x() - e0.x()) + ny * (p.y() - e0.y())) / ne;
    return {e0.x() + t * area.width, edgeY};
}

std::vector<AxisTick> frequencyTicks(const FrequencyAxis &axis) {
    std::vector<AxisTick> ticks;
    ticks.push_back({axis.left, shortenFrequency(axis.fstart)});
    const int n = axis.width / 100;
    const double lo = axis.logarithmic ? std::log(double(axis.fstart)) : 0.0;
    const double hi = axis.logarithmic ? std::log(double(axis.fstop)) : 0.0;
    for (int i = 1; i <= n; ++i) {
        const int x = axis.left + roundPixel(double(i) * axis.width / n);
        const int64_t f =
            axis.logarithmic
                ? roundHz(std::exp(lo + i * (hi - lo) / n))
                : roundHz(double(axis.fstart) + i * double(axis.fstop - axis.fstart) / n);
        ticks.push_back({x, shortenFrequency(f)});
    }
    return ticks;
}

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
    if (!std::isfinite(count) || !std::isfinite(first))
        return g;
    count = std::min(count, kMaxGridLines);
    if (first == minValue)
        first += g.step;
    for (int i = 0; i < int(count); ++i) {
        const double v = first + i * g.step;
        QString label;
        if (v != maxValue)
            label = g.step < 1 ? plain_decimal_text(round_decimals(v, 1))
                               : ChartNumber::whole(v).text();
        g.values.push_back(v);
        g.ticks.push_back({valueRow(v, maxValue, span, top, height), label});
    }
    return g;
}

SnappedRange snapOutwardTo10(double minimum, double maximum) {
    return {ChartNumber::whole(10 * std::floor(minimum / 10)),
            ChartNumber::whole(10 * std::ceil(maximum / 10))};
}

bool wheelZoomCorners(const PlotArea &area, int delta, int pointerX, int pointerY, bool zoomX,
                      bool zoomY, ZoomCorners *out) {
    if (delta == 0)
        return false;
    const bool in = delta > 0;
    const double rate = std::abs(delta) / 120.0;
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

ChartNumber vswrTop(double largestVswr, ChartNumber maxDisplayValue) {
    const double top = std::ceil(std::max(3.0, largestVswr));
    if (!(top < maxDisplayValue.value))
        return maxDisplayValue;
    return ChartNumber::whole(top);
}

RealImagRange realImagRange(double minReal, double maxReal, double minImag, double maxImag) {
    double rMax = std::max(8.0, std::ceil(maxReal));
    double rMin = std::max(0.0, std::floor(minReal));
    double xMax = std::ceil(maxImag);
    double xMin = std::floor(minImag);
    bool xMaxWhole = true, xMinWhole = true;
    if (xMax - xMin < 8) {
        const double missing = 8 - (xMax - xMin);
        xMax += std::ceil(missing / 2);
        xMin -= std::floor(missing / 2);
    }
    if (-2 < xMax && xMax < 0)
        xMax = 0;
    if (0 < xMin && xMin < 2)
        xMin = 0;
    if (xMax - xMin > 8 && xMin < 0 && 0 < xMax) {
        const double step = (xMax - xMin) / 8;
        if (xMax < step) {
            xMax = -xMin / 7;
            xMaxWhole = false;
        } else if (-xMin < step) {
            xMin = -xMax / 7;
            xMinWhole = false;
        } else {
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

ChartNumber qualityTop(double largestQ) {
    if (!(largestQ > 0) || !std::isfinite(largestQ))
        return ChartNumber::whole(0);
    const double s = std::max(0.0, std::floor(std::log10(largestQ)));
    const double unit = std::pow(10.0, s);
    return ChartNumber::whole(std::ceil(largestQ / unit) * unit);
}

QString qualityText(ChartNumber q) {
    if (q.value < 10)
        return roundedTo(q, 2).text();
    if (q.value < 20)
        return roundedTo(q, 1).text();
    return ChartNumber::whole(std::nearbyint(q.value)).text();
}
