// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/Datapoint.h"

#include "core/rf/RFTools.h"

#include <cmath>
#include <limits>

namespace {
// Derives the readable quantities of one measured complex value. Phase, gain and VSWR come
// straight from its parts and check finite() first, while Q, capacitance and inductance all start
// from impedance(), which converts the value for a given reference resistance.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

bool Datapoint::finite() const { return std::isfinite(re) && std::isfinite(im); }

double Datapoint::phase() const { return finite() ? std::atan2(im, re) : kNaN; }

double Datapoint::gain() const {
    if (!finite())
        return kNaN;
    // The value is an amplitude ratio, hence the factor 20: a magnitude of 0.1 gives -20 dB.
    const double mag = std::hypot(re, im);
    return mag > 0 ? 20.0 * std::log10(mag) : -kInf;
}

double Datapoint::vswr() const {
    if (!finite())
        return kNaN;
    const double mag = std::hypot(re, im);
    // A reading at or above unity (a lossless device, or noise) reflects everything.
    if (mag >= 1.0)
        return kInf;
    // The magnitude is below 1 here, so the divisor is positive: 0.5 gives 1.5 / 0.5 = 3.
    return (1.0 + mag) / (1.0 - mag);
}

std::complex<double> Datapoint::impedance(double ref) const { return gamma_to_impedance(z(), ref); }

double Datapoint::qFactor(double ref) const {
    const std::complex<double> imp = impedance(ref);
    // Avoids dividing by zero; -1 cannot be a real result, as the quotient below is an absolute
    // value.
    if (imp.real() == 0.0)
        return -1.0;
    return std::abs(imp.imag() / imp.real());
}

double Datapoint::capacitiveEquivalent(double ref) const {
    return impedance_to_capacitance(impedance(ref), freq);
}

double Datapoint::inductiveEquivalent(double ref) const {
    return impedance_to_inductance(impedance(ref), freq);
}
