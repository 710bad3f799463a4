#include "rf/RFTools.h"

#include <cmath>
#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();
}

Complex gamma_to_impedance(Complex gamma, double ref) {
    if (gamma == Complex(1.0, 0.0))
        return {inf, 0.0};
    return ((-gamma - 1.0) / (gamma - 1.0)) * ref;
}

Complex reflection_coefficient(Complex z, double ref) { return (z - ref) / (z + ref); }

Complex impedance_to_norm(Complex z, double ref) { return z / ref; }

Complex norm_to_impedance(Complex z, double ref) { return z * ref; }

double impedance_to_capacitance(Complex z, double freqHz) {
    if (freqHz == 0)
        return -inf;
    if (z.imag() == 0)
        return inf;
    return -(1.0 / (freqHz * 2.0 * M_PI * z.imag()));
}

double impedance_to_inductance(Complex z, double freqHz) {
    if (freqHz == 0)
        return 0.0;
    return z.imag() / (freqHz * 2.0 * M_PI);
}

Complex serial_to_parallel(Complex z) {
    const double r = z.real(), x = z.imag();
    const double s = r * r + x * x;
    if (r != 0 && x != 0)
        return {s / r, s / x};
    if (r != 0)
        return {s / r, inf};
    if (x != 0)
        return {inf, s / x};
    return {0.0, 0.0};
}

Complex parallel_to_serial(Complex z) {
    const double r = z.real(), x = z.imag();
    const double s = r * r + x * x;
    if (s == 0)
        return {0.0, 0.0};
    return {r * x * x / s, r * r * x / s};
}

double groupDelay(const DatapointList &points, size_t index) {
    const size_t n = points.size();
    const size_t i0 = index == 0 ? 0 : std::min(index - 1, n - 1);
    const size_t i1 = std::min(index + 1, n - 1);
    const double dphi = points[i1].phase() - points[i0].phase();
    const double df = double(points[i1].freq - points[i0].freq);
    if (df == 0)
        return 0.0;
    return -dphi / (2.0 * M_PI) / df;
}
