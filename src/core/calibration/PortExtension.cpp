// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/calibration/PortExtension.h"

#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
constexpr double kSpeedOfLight = 299792458.0;
constexpr double kMaxDelaySeconds = 1e-3;

// The factor that undoes `passes` one-way trips of delay and loss at f.
std::complex<double> undo(const PortExtension &p, double f, double passes) {
    if (!p.active())
        return 1.0;
    // Loss is a positive number of dB, so the gain is above 1: 0.5 dB at f over two passes gives
    // 10^(2 * 0.5 / 20), about 1.122.
    const double gain = std::pow(10.0, passes * p.lossAt(f) / 20.0);
    // A line turns the phase by -2 pi f tau per pass, so the positive angle here cancels it. For
    // 100 ps at 1 GHz and two passes this is 0.4 pi, or 72 degrees.
    return std::polar(gain, 2.0 * M_PI * f * passes * p.delaySeconds);
}

QString oneText(const QString &port, const PortExtension &p) {
    QString t = port + QStringLiteral(" %1 ps").arg(
                           plain_decimal_text(round_decimals(p.delaySeconds * 1e12, 2)));
    if (p.lossDb != 0.0)
        t += QStringLiteral(" %1 dB@%2")
                 .arg(plain_decimal_text(round_decimals(p.lossDb, 3)),
                      format_frequency_inputs(p.lossFrequencyHz));
    return t;
}
} // namespace

double PortExtension::lossAt(double freqHz) const {
    // Returning early keeps a zero divisor and the square root of a negative ratio out of the
    // formula below, so a point at 0 Hz gets no loss correction.
    if (lossDb == 0.0 || lossFrequencyHz <= 0.0 || freqHz <= 0.0)
        return 0.0;
    // Four times the frequency doubles the loss: 0.25 dB at 1 GHz becomes 0.5 dB at 4 GHz.
    return lossDb * std::sqrt(freqHz / lossFrequencyHz);
}

// `vf` is a fraction of the speed of light and must not be zero. 0.1 m at 0.66 gives about 505 ps.
double port_extension_delay_of_length(double metres, double vf) {
    return metres / (vf * kSpeedOfLight);
}

QString port_extension_refusal(const PortExtensions &e) {
    const PortExtension *ports[] = {&e.port1, &e.port2};
    for (int i = 0; i < 2; ++i) {
        const PortExtension &p = *ports[i];
        const QString name = QStringLiteral("port %1").arg(i + 1);
        // This test has to come first: comparisons with NaN are false, so a NaN delay or loss
        // frequency would pass the range checks below.
        if (!std::isfinite(p.delaySeconds) || !std::isfinite(p.lossDb) ||
            !std::isfinite(p.lossFrequencyHz))
            return QStringLiteral("The extension of %1 has a value that is not a number").arg(name);
        if (std::abs(p.delaySeconds) > kMaxDelaySeconds)
            return QStringLiteral("The extension of %1 is longer than 1 ms").arg(name);
        if (p.lossDb != 0.0 && p.lossFrequencyHz <= 0.0)
            return QStringLiteral("The loss of %1 needs a frequency above 0 Hz").arg(name);
    }
    return QString();
}

void apply_port_extensions(const PortExtensions &e, DatapointList &s11, DatapointList &s21) {
    if (!e.active())
        return;
    // A reflection at port 1 crosses only that port's line, out and back, so port 2's extension
    // has no part in S11.
    for (Datapoint &p : s11) {
        const std::complex<double> v = p.z() * undo(e.port1, double(p.freq), 2.0);
        p = Datapoint(p.freq, v.real(), v.imag());
    }
    for (Datapoint &p : s21) {
        const double f = double(p.freq);
        const std::complex<double> v = p.z() * undo(e.port1, f, 1.0) * undo(e.port2, f, 1.0);
        p = Datapoint(p.freq, v.real(), v.imag());
    }
}

std::optional<PortExtension> port_extension_fit(const DatapointList &s11, double lossFrequencyHz,
                                                QString *error) {
    const auto fail = [error](const QString &why) -> std::optional<PortExtension> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (s11.size() < 3)
        return fail(QStringLiteral("Auto needs a sweep of at least 3 points of an open or a "
                                   "short"));
    // Written as !(x > 0) so that NaN is refused as well; infinity needs the second test.
    if (!(lossFrequencyHz > 0.0) || !std::isfinite(lossFrequencyHz))
        return fail(QStringLiteral("The loss frequency must be above 0 Hz"));
    // Least squares of the unwrapped phase against f, and of dB against sqrt(f / fL) through 0.
    double sf = 0, sp = 0, sff = 0, sfp = 0, sxx = 0, sxd = 0;
    double previous = 0.0, unwrapped = 0.0, largestTurn = 0.0;
    const double n = double(s11.size());
    for (size_t i = 0; i < s11.size(); ++i) {
        const Datapoint &p = s11[i];
        // A zero has no phase and its logarithm is minus infinity, so a single such point would
        // ruin both fits.
        if (!p.finite() || (p.re == 0.0 && p.im == 0.0))
            return fail(QStringLiteral("Auto needs an open or a short: the sweep has a value at "
                                       "%1 that is not a number or is zero")
                            .arg(format_frequency_inputs(double(p.freq))));
        const double phase = std::atan2(p.im, p.re);
        if (i == 0) {
            unwrapped = phase;
        } else {
            double d = phase - previous;
            // Takes whole turns out of the step, leaving it within half a turn either way. From
            // 3.0 to -3.0 rad the raw step is -6.0; adding 2 pi leaves 0.283, the short way round.
            d -= 2.0 * M_PI * std::round(d / (2.0 * M_PI));
            unwrapped += d;
            largestTurn = std::max(largestTurn, std::abs(d));
        }
        previous = phase;
        const double f = double(p.freq);
        sf += f;
        sp += unwrapped;
        sff += f * f;
        sfp += f * unwrapped;
        // x is the loss model's shape, 1 at the loss frequency. Clamping keeps a negative
        // frequency from giving NaN; a point at 0 Hz has x = 0 and so counts in the phase fit but
        // not in the loss fit.
        const double x = std::sqrt(std::max(0.0, f) / lossFrequencyHz);
        sxx += x * x;
        sxd += x * 20.0 * std::log10(std::abs(p.z()));
    }
    // This is n squared times the variance of the frequencies. It vanishes when all points share
    // one frequency, and the slope divides by it.
    const double det = n * sff - sf * sf;
    if (det <= 0.0)
        return fail(QStringLiteral("Auto needs a sweep over more than one frequency"));
    // Only the slope is used and the fitted intercept is dropped, so an open (phase near 0) and a
    // short (near pi) give the same delay. A slope of -6.283e-10 rad/Hz comes out as 50 ps one
    // way.
    const double slope = (n * sfp - sf * sp) / det; // radians per Hz
    // Near half a turn between points the unwrapping may have taken the wrong way round.
    if (largestTurn > 0.9 * M_PI)
        return fail(QStringLiteral("The phase turns by nearly half a turn or more between points: "
                                   "use more points or a narrower span"));
    PortExtension ext;
    // S11 passes the line twice: phase = -2 * 2 pi f tau.
    ext.delaySeconds = -slope / (4.0 * M_PI);
    ext.lossFrequencyHz = lossFrequencyHz;
    // Measured dB = -2 * loss * sqrt(f / fL).
    ext.lossDb = sxx > 0.0 ? -sxd / (2.0 * sxx) : 0.0;
    return ext;
}

QString port_extension_text(const PortExtensions &e) {
    QStringList parts;
    if (e.port1.active())
        parts << oneText(QStringLiteral("P1"), e.port1);
    if (e.port2.active())
        parts << oneText(QStringLiteral("P2"), e.port2);
    return parts.join(QStringLiteral(", "));
}
