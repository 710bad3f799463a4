// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/analysis/TimeDomain.h"

#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"

#include <algorithm>
#include <cmath>

namespace {
// "6", "2.5": the beta as typed, without plain decimal text's ".0".
QString betaText(double beta) {
    QString t = plain_decimal_text(beta);
    if (t.endsWith(QLatin1String(".0")))
        t.chop(2);
    return t;
}
} // namespace

// x runs from 0 to 1 across the window with the centre at 0.5, where each shape reaches 1
// (Blackman: 0.42 + 0.5 + 0.08). Hann and Blackman fall to 0 at both ends, apart from rounding;
// Kaiser ends at 1 / I0(beta).
double td_window_at(const TDWindow &window, double x) {
    switch (window.shape) {
    case TDWindowShape::Rectangular:
        return 1.0;
    case TDWindowShape::Hann:
        return 0.5 - 0.5 * std::cos(2.0 * M_PI * x);
    case TDWindowShape::Blackman:
        return 0.42 - 0.5 * std::cos(2.0 * M_PI * x) + 0.08 * std::cos(4.0 * M_PI * x);
    case TDWindowShape::Kaiser: {
        // Maps x to -1 .. 1 around the centre. A beta of 0 gives I0(0) / I0(0) = 1 everywhere, the
        // same as the rectangular window.
        const double r = 2.0 * x - 1.0;
        const double beta = window.kaiserBeta;
        // The max keeps the root's argument from going below 0, which would turn the weight into
        // NaN.
        return std::cyl_bessel_i(0.0, beta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
               std::cyl_bessel_i(0.0, beta);
    }
    }
    return 1.0;
}

std::vector<double> td_window_symmetric(const TDWindow &window, size_t n) {
    std::vector<double> w(n, 1.0);
    // A single point keeps the weight 1; the division by n - 1 below would be by zero.
    if (n < 2)
        return w;
    // Dividing by n - 1 puts the first point at x = 0 and the last at x = 1: five Hann points
    // weigh 0, 0.5, 1, 0.5, 0.
    const double d = double(n - 1);
    for (size_t m = 0; m < n; ++m)
        w[m] = td_window_at(window, double(m) / d);
    return w;
}

// The falling half only: bin 0 sits at the centre with weight 1, and the last bin stops one step
// short of the window's end. Four Hann bins lie at x = 0.5, 0.625, 0.75 and 0.875 and weigh about
// 1, 0.854, 0.5 and 0.146.
std::vector<double> td_window_half(const TDWindow &window, size_t n) {
    std::vector<double> w(n, 1.0);
    for (size_t m = 0; m < n; ++m)
        w[m] = td_window_at(window, 0.5 + double(m) / double(2 * n));
    return w;
}

QString td_mode_name(TDMode mode) {
    switch (mode) {
    case TDMode::LowpassImpulse:
        return QStringLiteral("Low-pass impulse");
    case TDMode::LowpassStep:
        return QStringLiteral("Low-pass step");
    case TDMode::BandpassImpulse:
        break;
    }
    return QStringLiteral("Band-pass impulse");
}

// td_mode_from_key compares against these texts, so changing one also changes which keys are
// accepted.
QString td_mode_key(TDMode mode) {
    switch (mode) {
    case TDMode::LowpassImpulse:
        return QStringLiteral("lowpass-impulse");
    case TDMode::LowpassStep:
        return QStringLiteral("lowpass-step");
    case TDMode::BandpassImpulse:
        break;
    }
    return QStringLiteral("bandpass");
}

std::optional<TDMode> td_mode_from_key(const QString &key) {
    // A new mode must be added to this list too, or its own key would not be read back.
    for (TDMode m : {TDMode::LowpassImpulse, TDMode::LowpassStep, TDMode::BandpassImpulse})
        if (key.trimmed().compare(td_mode_key(m), Qt::CaseInsensitive) == 0)
            return m;
    return std::nullopt;
}

QString td_window_name(const TDWindow &window) {
    switch (window.shape) {
    case TDWindowShape::Rectangular:
        return QStringLiteral("Rectangular");
    case TDWindowShape::Hann:
        return QStringLiteral("Hann");
    case TDWindowShape::Blackman:
        return QStringLiteral("Blackman");
    case TDWindowShape::Kaiser:
        break;
    }
    return QStringLiteral("Kaiser (\u03b2 %1)").arg(betaText(window.kaiserBeta));
}

// Writes the forms td_window_from_key matches; only Kaiser carries its beta, as in "kaiser:2.5".
QString td_window_key(const TDWindow &window) {
    switch (window.shape) {
    case TDWindowShape::Rectangular:
        return QStringLiteral("rect");
    case TDWindowShape::Hann:
        return QStringLiteral("hann");
    case TDWindowShape::Blackman:
        return QStringLiteral("blackman");
    case TDWindowShape::Kaiser:
        break;
    }
    return QStringLiteral("kaiser:%1").arg(betaText(window.kaiserBeta));
}

// Ignores case and surrounding blanks. `error` may be null, and is written only on failure, so a
// success leaves the caller's old text in place.
std::optional<TDWindow> td_window_from_key(const QString &key, QString *error) {
    const QString k = key.trimmed().toLower();
    // Quotes the key as it was given, not the trimmed lower-case copy.
    const auto fail = [error, &key](const QString &why) -> std::optional<TDWindow> {
        if (error)
            *error = why.arg(key);
        return std::nullopt;
    };
    // The shapes without a beta still get 6.0, which their formulas ignore; it is also the beta of
    // a bare "kaiser".
    if (k == QLatin1String("rect") || k == QLatin1String("rectangular"))
        return TDWindow{TDWindowShape::Rectangular, 6.0};
    if (k == QLatin1String("hann"))
        return TDWindow{TDWindowShape::Hann, 6.0};
    if (k == QLatin1String("blackman"))
        return TDWindow{TDWindowShape::Blackman, 6.0};
    if (k == QLatin1String("kaiser"))
        return TDWindow{TDWindowShape::Kaiser, 6.0};
    if (k.startsWith(QLatin1String("kaiser:"))) {
        bool ok = false;
        // Skips the 7 characters of "kaiser:". With nothing after the colon the conversion fails
        // and ok is false.
        const double beta = k.mid(7).toDouble(&ok);
        // The finite check is needed beside the range: NaN is neither below 0 nor above the
        // maximum and would pass both comparisons.
        if (!ok || !std::isfinite(beta) || beta < 0.0 || beta > kMaxKaiserBeta)
            return fail(QStringLiteral("\"%1\": the Kaiser window's beta must be a number from 0 "
                                       "to 50"));
        return TDWindow{TDWindowShape::Kaiser, beta};
    }
    return fail(QStringLiteral("\"%1\" is not a window: use rect, hann, blackman or "
                               "kaiser:BETA"));
}

namespace {
QString hz(double f) { return format_frequency_inputs(f); }
} // namespace

// An empty text means the steps are even. Fewer than three points have at most one step, so there
// is nothing to compare.
QString td_uneven_reason(const DatapointList &sweep) {
    if (sweep.size() < 3)
        return QString();
    const double df = double(sweep[1].freq - sweep[0].freq);
    // Whole-Hz rounding of each frequency may move a step by a hertz or so.
    const double tolerance = 0.01 * std::abs(df) + 2.0;
    // Each step is compared with the first one, not with the one before, so a slow drift cannot
    // pass as a series of small changes. With steps of 100000 Hz the tolerance is 1002 Hz.
    for (size_t m = 2; m < sweep.size(); ++m) {
        const double step = double(sweep[m].freq - sweep[m - 1].freq);
        if (std::abs(step - df) > tolerance)
            return QStringLiteral("the frequencies are not evenly spaced: the step changes from "
                                  "%1 to %2 at %3")
                .arg(hz(df), hz(step), hz(double(sweep[m - 1].freq)));
    }
    return QString();
}

// An empty text means the sweep is accepted. The order matters: the size check makes the first two
// points readable, and a positive step must be known before the distance to 0 Hz is measured in
// steps.
QString td_lowpass_refusal(const DatapointList &sweep) {
    if (sweep.size() < 4)
        return QStringLiteral("the low-pass modes need at least 4 points");
    const double df = double(sweep[1].freq - sweep[0].freq);
    if (df <= 0.0)
        return QStringLiteral("the low-pass modes need ascending frequencies");
    const QString uneven = td_uneven_reason(sweep);
    if (!uneven.isEmpty())
        return QStringLiteral("the low-pass modes need even steps: ") + uneven;
    if (double(sweep[0].freq) > kLowpassMaxStepsToZero * df)
        return QStringLiteral("the low-pass modes need a sweep that starts near 0 Hz (at most %1 "
                              "steps up): this one starts at %2 in steps of %3")
            .arg(kLowpassMaxStepsToZero)
            .arg(hz(double(sweep[0].freq)), hz(df));
    return QString();
}

// Not-a-knot cubic spline through (x, y), evaluated at each value of `at`. x must be strictly
// ascending, since the code divides by the gaps, and y as long as x. Values outside the nodes
// continue the first or last piece.
std::vector<double> cubic_spline(const std::vector<double> &x, const std::vector<double> &y,
                                 const std::vector<double> &at) {
    const size_t nodes = x.size();
    std::vector<double> out(at.size(), 0.0);
    if (nodes == 0)
        return out;
    // Index of the interval holding v, held to 0 .. nodes - 2. For nodes 0, 1, 2, 3 a v of 1.5
    // gives 1, and 3 gives 2 because the last node belongs to the last interval. Needs at least
    // two nodes, or the clamp's bounds would cross.
    const auto interval = [&x, nodes](double v) {
        const size_t i = size_t(std::upper_bound(x.begin(), x.end(), v) - x.begin());
        return std::clamp<size_t>(i, 1, nodes - 1) - 1;
    };
    // Too few nodes for the cubic system: a constant for one node, straight lines for two or
    // three.
    if (nodes < 4) {
        for (size_t k = 0; k < at.size(); ++k) {
            if (nodes == 1) {
                out[k] = y[0];
                continue;
            }
            const size_t i = interval(at[k]);
            const double t = (at[k] - x[i]) / (x[i + 1] - x[i]);
            out[k] = y[i] + t * (y[i + 1] - y[i]);
        }
        return out;
    }
    // Second derivatives M at the nodes. Rows 1 .. n-1 of the usual system, with M0 and Mn
    // replaced through the not-a-knot conditions (the third derivative continuous at the
    // second and the second-last node); the system stays tridiagonal.
    const size_t n = nodes - 1;
    std::vector<double> h(n);
    for (size_t i = 0; i < n; ++i)
        h[i] = x[i + 1] - x[i];
    const size_t rows = n - 1;
    std::vector<double> lower(rows, 0.0), diag(rows, 0.0), upper(rows, 0.0), rhs(rows, 0.0);
    // Row r belongs to inner node r + 1 and makes the slopes of the two neighbouring pieces agree
    // there.
    for (size_t r = 0; r < rows; ++r) {
        const size_t i = r + 1;
        lower[r] = h[i - 1];
        diag[r] = 2.0 * (h[i - 1] + h[i]);
        upper[r] = h[i];
        rhs[r] = 6.0 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
    }
    // M0 = ((h0 + h1) * M1 - h0 * M2) / h1 put into the first row. With equal steps of 1 the
    // diagonal becomes 6 and the upper entry 0, so M1 is simply rhs / 6.
    diag[0] = (h[0] + h[1]) * (h[0] + 2.0 * h[1]) / h[1];
    upper[0] = (h[1] * h[1] - h[0] * h[0]) / h[1];
    lower[0] = 0.0;
    {
        // The last two gaps; the last row mirrors the first, with Mn expressed through the two
        // nodes before it.
        const double a = h[n - 2], b = h[n - 1];
        const size_t r = rows - 1;
        if (rows == 1) {
            // Three intervals with one unknown row: both conditions meet in it.
            diag[0] = (h[0] + h[1]) * (h[0] + 2.0 * h[1]) / h[1] + (a + b) * (2.0 * a + b) / a -
                      2.0 * (h[0] + h[1]);
        } else {
            lower[r] = (a * a - b * b) / a;
            diag[r] = (a + b) * (2.0 * a + b) / a;
        }
        upper[r] = 0.0;
    }
    // Thomas algorithm: the rows are diagonally dominant.
    for (size_t r = 1; r < rows; ++r) {
        // Forward elimination. The lower entry is not cleared, as nothing reads it afterwards.
        const double m = lower[r] / diag[r - 1];
        diag[r] -= m * upper[r - 1];
        rhs[r] -= m * rhs[r - 1];
    }
    std::vector<double> M(nodes, 0.0);
    // Back substitution from the last row up. Testing before decrementing lets the unsigned r
    // reach 0 without wrapping. The last row takes 0 for its next value: its upper entry is 0 and
    // M[n] is not known yet.
    for (size_t r = rows; r-- > 0;) {
        const double next = r + 1 < rows ? M[r + 2] : 0.0;
        M[r + 1] = (rhs[r] - upper[r] * next) / diag[r];
    }
    // The end values come last because they are built from the inner ones. With equal steps M[0] =
    // 2 * M[1] - M[2], the straight continuation.
    M[0] = ((h[0] + h[1]) * M[1] - h[0] * M[2]) / h[1];
    M[n] = ((h[n - 2] + h[n - 1]) * M[n - 1] - h[n - 1] * M[n - 2]) / h[n - 2];

    for (size_t k = 0; k < at.size(); ++k) {
        const double v = at[k];
        const size_t i = interval(v);
        const double hi = h[i];
        const double a = x[i + 1] - v, b = v - x[i];
        // At v = x[i], b is 0 and a equals hi, so the M terms cancel and y[i] remains: the curve
        // passes through every node.
        out[k] = M[i] * a * a * a / (6.0 * hi) + M[i + 1] * b * b * b / (6.0 * hi) +
                 (y[i] / hi - M[i] * hi / 6.0) * a + (y[i + 1] / hi - M[i + 1] * hi / 6.0) * b;
    }
    return out;
}

// Call only after td_lowpass_refusal has returned an empty text, as computeLowpass does: the first
// two points are read unchecked and their step is a divisor.
LowpassSpectrum td_extrapolate_to_dc(const DatapointList &sweep) {
    LowpassSpectrum s;
    const size_t n = sweep.size();
    const double f0 = double(sweep[0].freq);
    const double df = double(sweep[1].freq - sweep[0].freq);
    // Bin 0 is already measured, so the values are taken over without resampling.
    if (sweep[0].freq == 0) {
        s.stepHz = df;
        s.values.reserve(n);
        for (const Datapoint &p : sweep)
            s.values.push_back(p.z());
        return s;
    }
    // Whole steps between 0 Hz and the first point, rounded. A sweep of 14, 24, 34, 44 Hz adds one
    // point, making five.
    const int added = int(std::lround(f0 / df));
    const size_t points = n + size_t(added);
    const double stop = double(sweep.back().freq);
    // Nodes in steps (better conditioned than hertz): 0 Hz, then the measured points.
    std::vector<double> x(n + 1), re(n + 1), im(n + 1), at(points);
    const std::complex<double> z0 = sweep[0].z(), z1 = sweep[1].z();
    // The straight line through the first two points, carried on to 0 Hz.
    const std::complex<double> dc = z0 - f0 * (z1 - z0) / df;
    x[0] = 0.0;
    re[0] = dc.real();
    // A real impulse response has a real spectrum value at 0 Hz, so only the real part of the
    // extrapolation is kept.
    im[0] = 0.0;
    for (size_t m = 0; m < n; ++m) {
        x[m + 1] = double(sweep[m].freq) / df;
        re[m + 1] = sweep[m].re;
        im[m + 1] = sweep[m].im;
    }
    // The new grid ends on the last measured frequency, so its step may differ from the sweep's:
    // for 14 .. 44 Hz it is 44 / 4 = 11 Hz instead of 10. The distance axis must use this step.
    const double newStep = stop / double(points - 1);
    for (size_t k = 0; k < points; ++k)
        at[k] = double(k) * newStep / df;
    at.back() = x.back(); // exactly the last node, whatever the rounding
    const std::vector<double> r = cubic_spline(x, re, at), i = cubic_spline(x, im, at);
    s.stepHz = newStep;
    s.addedPoints = added;
    s.extrapolated = true;
    s.values.resize(points);
    for (size_t k = 0; k < points; ++k)
        s.values[k] = {r[k], i[k]};
    // Sets the imaginary part to exactly 0, where the spline may leave a rounding residue.
    s.values[0] = {r[0], 0.0};
    return s;
}

// `firstHz` is the sweep's own first frequency, while the point count and step describe the
// resampled grid.
QString td_lowpass_note(const LowpassSpectrum &spectrum, int64_t firstHz) {
    const QString grid = QStringLiteral("%1 points in steps of %2")
                             .arg(spectrum.values.size())
                             .arg(hz(spectrum.stepHz));
    if (!spectrum.extrapolated)
        return QStringLiteral("Starts at 0 Hz: ") + grid;
    return QStringLiteral("Extrapolated to 0 Hz from %1 (linear at 0 Hz, cubic resampling): %2")
        .arg(hz(double(firstHz)), grid);
}
