// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/Renormalise.h"

#include <cmath>

namespace renormalise {
namespace {

// Converts S, Y and Z values to S at 50 ohm as a numerator times the inverse of a denominator.
// one_port does this with plain complex division, two_port with 2 x 2 matrices that it checks
// before it changes its input.
constexpr double kReference = 50.0;

bool finite(Complex c) { return std::isfinite(c.real()) && std::isfinite(c.imag()); }

// 2 x 2 matrix [[a, b], [c, d]].
struct Matrix {
    Complex a, b, c, d;
};

Matrix scaled_plus_identity(const Matrix &m, Complex scale, Complex identity) {
    return {scale * m.a + identity, scale * m.b, scale * m.c, scale * m.d + identity};
}

} // namespace

Complex one_port(Kind kind, Complex v, double ohms) {
    const double k = kReference / ohms;
    switch (kind) {
    case Kind::Z:
        // For R = 75 and z = 1, k is 0.667 and the result 0.333 / 1.667 = 0.2, the reflection of
        // 75 ohm against 50.
        return (v - k) / (v + k);
    case Kind::Y:
        return (1.0 - k * v) / (1.0 + k * v);
    case Kind::S: {
        // The same load given as S = 0 at 75 ohm has r = -0.2 and also yields 0.2.
        const double r = (kReference - ohms) / (kReference + ohms);
        return (v - r) / (1.0 - r * v);
    }
    }
    return v;
}

bool two_port(Kind kind, std::array<Complex, 4> &values, double ohms) {
    // Touchstone's two-port order is 11, 21, 12, 22.
    const Matrix m{values[0], values[2], values[1], values[3]};
    const double k = kReference / ohms;
    const double r = (kReference - ohms) / (kReference + ohms);
    Matrix num, den;
    switch (kind) {
    case Kind::Z:
        num = scaled_plus_identity(m, 1.0, -k);
        den = scaled_plus_identity(m, 1.0, k);
        break;
    case Kind::Y:
        num = scaled_plus_identity(m, -k, 1.0);
        den = scaled_plus_identity(m, k, 1.0);
        break;
    case Kind::S:
        num = scaled_plus_identity(m, 1.0, -r);
        den = scaled_plus_identity(m, -r, 1.0);
        break;
    }
    const Complex det = den.a * den.d - den.b * den.c;
    // Guards the divisions below; a nearly singular matrix passes and is caught later if its
    // results overflow.
    if (!finite(det) || det == Complex(0.0, 0.0))
        return false;
    const Matrix inv{den.d / det, -den.b / det, -den.c / det, den.a / det};
    const Matrix s{num.a * inv.a + num.b * inv.c, num.a * inv.b + num.b * inv.d,
                   num.c * inv.a + num.d * inv.c, num.c * inv.b + num.d * inv.d};
    if (!finite(s.a) || !finite(s.b) || !finite(s.c) || !finite(s.d))
        return false;
    // Stored only after every check, with 21 before 12 again.
    values = {s.a, s.c, s.b, s.d};
    return true;
}

} // namespace renormalise
