// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Pure computations of the charts: number texts, pixel mappings, axis ticks, zoom corners and
// band rectangles. No widget is needed, so tests and the command-line tool call them directly.
// Pixels are integers, frequencies whole Hz.

// A number shown on a chart. Whole-number defaults, frequencies and limits made by a floor or
// ceiling are integers ("-80"); typed or zoomed limits are reals ("-80.0").
struct ChartNumber {
    double value = 0.0;
    bool integer = false;

    static ChartNumber whole(double v) { return {v, true}; }
    static ChartNumber real(double v) { return {v, false}; }
    // An integer prints without a point and never as "-0"; a real as plain decimal text.
    QString text() const;
    operator double() const { return value; }
};

// Far outside any screen, yet small enough that sums of pixels stay within int.
constexpr double kPixelLimit = 1.0e8;
// Nearest integer, ties to even; saturates far outside the screen and maps NaN there too, so a
// wild value can never wrap around onto the plotting area.
inline int roundPixel(double v) {
    if (std::isnan(v))
        return int(-kPixelLimit);
    // Adding and taking away 1.5 * 2^52 rounds to the nearest integer, ties to even, as
    // nearbyint does in the default rounding mode, without a library call (chart hot path).
    constexpr double kShift = 6755399441055744.0;
    const double shifted = std::clamp(v, -kPixelLimit, kPixelLimit) + kShift;
    return int(shifted - kShift);
}
// Truncation toward zero with the same saturation.
inline int truncPixel(double v) {
    if (std::isnan(v))
        return int(-kPixelLimit);
    return int(std::trunc(std::clamp(v, -kPixelLimit, kPixelLimit)));
}
// Rounds to `decimals` decimals on the exact value of the double (a real).
double roundTo(double v, int decimals);

// The short label of a frequency with the prefix of its size, to at most three decimals of
// that prefix: 999, 50k, 50.5k, 1M, 14.35M, 1.5G.
QString shortenFrequency(int64_t freqHz);
// The label of a frequency tick on an axis whose ticks are `stepHz` apart: as many decimals of
// the frequency's own prefix as the step needs (1.2M with steps of 200k, 1M, 100k).
QString frequencyTickText(int64_t freqHz, double stepHz);

// Steps of 1, 2 or 5 times a power of ten: the smallest at least `minimum` (which is > 0).
double niceStep(double minimum);
// Ticks of a linear value axis from `lo` (bottom) to `hi` (top) over `height` pixels: multiples
// of a 1-2-5 step (or, for angles, of 15, 30, 45 or 90 degrees and their multiples) at least
// `minSpacing` pixels apart, strictly between the two ends.
struct ValueTicks {
    double step = 0;
    int decimals = 0; // of the step: enough to tell the ticks apart
    std::vector<double> values;
    // A tick's label: the value to `decimals` decimals; "0" for zero.
    QString text(double v) const;
};
ValueTicks valueTicks(double lo, double hi, int height, int minSpacing, bool angles = false);
// A small symmetric range around the value of a trace whose values are all equal (or around
// 0 for none), for automatic axes: never empty, never inverted.
struct ValueRange {
    double min = 0;
    double max = 0;
};
ValueRange degenerateRange(double value);
// lo..hi widened to `divisions` equal divisions of a 1-2-5 step, from a multiple of the step
// (so zero, when inside, lies on a division); one value gets divisions around it. Unchanged
// when it cannot be (not finite, inverted).
ValueRange alignToDivisions(double lo, double hi, int divisions);
// Decimals that tell multiples of a 1-2-5 step apart.
int stepDecimals(double step);
// The label of a value-axis tick: "0", 1.25, 12.5, "150". An integer stays an integer ("3").
QString tickValueText(double v);
QString tickValueText(ChartNumber v);
// Rounded to `decimals` decimals; an integer stays an integer.
ChartNumber roundedTo(ChartNumber v, int decimals);

// The frequency axis of a frequency chart at one paint.
struct FrequencyAxis {
    int left = 30;   // leftMargin
    int width = 250; // chartWidth
    int widgetWidth = 300;
    int64_t fstart = 0;
    int64_t fstop = 0;
    bool logarithmic = false;

    // Pixel column of a frequency; the middle of the widget for an empty span.
    int xOf(int64_t f) const {
        if (fstop - fstart <= 0)
            return widgetWidth / 2;
        if (logarithmic) {
            const double lo = std::log(double(fstart));
            return left +
                   roundPixel(width * (std::log(double(f)) - lo) / (std::log(double(fstop)) - lo));
        }
        return left + roundPixel(width * double(f - fstart) / double(fstop - fstart));
    }
    // Frequency at a pixel column, -1 for an empty span. With `limit`, columns left or right
    // of the plotting area give fstart or fstop.
    int64_t frequencyAt(int x, bool limit = true) const;

    bool operator==(const FrequencyAxis &o) const {
        return left == o.left && width == o.width && widgetWidth == o.widgetWidth &&
               fstart == o.fstart && fstop == o.fstop && logarithmic == o.logarithmic;
    }
};

// The plotting rectangle: (left, top) with size width x height, bounds included.
struct PlotArea {
    int left = 30;
    int top = 30;
    int width = 250;
    int height = 250;

    bool contains(int x, int y) const {
        return x >= left && x <= left + width && y >= top && y <= top + height;
    }
};

// Where a segment from plotable `p` to outside `d` meets the top or bottom edge line (real
// coordinates; may lie left or right of the area). `p` itself when `d` is outside only to a
// side, or when the segment runs parallel to the edge.
QPointF clipToEdge(const PlotArea &area, QPointF p, QPointF d);

// One labelled tick of an axis: its pixel row (or column) and its text; an empty text means a
// grid line without a label.
struct AxisTick {
    int pos = 0;
    QString text;
};

// The frequency labels: the start label first (pos = its column), then ticks at multiples of a
// 1-2-5 step far enough apart for labels `labelWidth(text)` pixels wide (about seven pixels a
// character when not given), the last at the right edge showing fstop. A logarithmic axis has
// one tick per 100 pixels. Below 100 pixels only the start label.
std::vector<AxisTick> frequencyTicks(const FrequencyAxis &axis,
                                     const std::function<int(const QString &)> &labelWidth = {});

// Row of value v on a linear value axis whose top is `max` and whose height spans `span`.
inline int valueRow(double v, double max, double span, int top, int height) {
    return top + roundPixel((max - v) / span * height);
}

// The dB grid of the log-magnitude charts: step by span, first tick above the minimum,
// labels for all but the tick at the maximum.
struct DbGrid {
    double step = 10;
    std::vector<double> values;
    std::vector<AxisTick> ticks; // rows and labels, one per value
};
DbGrid dbGrid(double minValue, double maxValue, double span, int top, int height);

// The automatic range of the log-magnitude charts: outward to multiples of 10 dB.
struct SnappedRange {
    ChartNumber min, max;
};
SnappedRange snapOutwardTo10(double minimum, double maximum);

// The two corners of a wheel zoom about the pointer. `delta` is the vertical angle delta (one
// notch is 120); x or y zoom off leaves that axis unchanged. Empty when delta is 0.
struct ZoomCorners {
    int x1, y1, x2, y2;
};
bool wheelZoomCorners(const PlotArea &area, int delta, int pointerX, int pointerY, bool zoomX,
                      bool zoomY, ZoomCorners *out);

// One named band, limits in Hz.
struct ChartBand {
    QString name;
    int64_t start = 0;
    int64_t end = 0;
};
// What a chart reads from the band list while painting.
struct ChartBands {
    bool enabled = false;
    QColor color = QColor(128, 128, 128, 48);
    std::vector<ChartBand> bands;
};
// The shaded rectangle of a band on the displayed span, or an empty rectangle.
QRect bandRect(const FrequencyAxis &axis, const PlotArea &area, const ChartBand &band);

// The top of the automatic VSWR axis: the largest VSWR (at least 3) rounded up, capped at the
// fixed maximum.
ChartNumber vswrTop(double largestVswr, ChartNumber maxDisplayValue);

// The automatic ranges of the R+jX chart from the extremes of R and X: R from 0 (or above) to at
// least 8 ohms, X at least 8 ohms wide, zero on a division of eight where X changes sign.
struct RealImagRange {
    ChartNumber minReal, maxReal, minImag, maxImag;
};
RealImagRange realImagRange(double minReal, double maxReal, double minImag, double maxImag);

// The top of the automatic quality factor axis: rounded up on its leading digit (37 -> 40,
// 0.5 -> 1, 1234 -> 2000); 0 for none above 0.
ChartNumber qualityTop(double largestQ);
// A quality factor label: two decimals below 10, one below 20, else whole.
QString qualityText(ChartNumber q);
