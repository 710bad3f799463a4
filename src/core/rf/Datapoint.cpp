/*
 * Derives the readout quantities of one measured point from its complex value; Q and the
 * equivalent components first turn it into an impedance, so they suit reflection data.
 */
#include "rf/Datapoint.h"

#include "rf/RFTools.h"

#include <cmath>

double Datapoint::phase() const { return std::atan2(im, re); }

double Datapoint::gain() const {
    const double mag = std::hypot(re, im);
    return mag > 0 ? 20.0 * std::log10(mag) : 0.0;
}

double Datapoint::vswr() const {
    const double mag = std::hypot(re, im);
    if (mag == 1.0)
        return 1.0;
    // A magnitude of 0.5 gives 1.5 / 0.5 = 3; above 1 the denominator turns negative.
    return (1.0 + mag) / (1.0 - mag);
}

std::complex<double> Datapoint::impedance(double ref) const {
    return gamma_to_impedance(z(), ref);
}

double Datapoint::qFactor(double ref) const {
    const std::complex<double> imp = impedance(ref);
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
