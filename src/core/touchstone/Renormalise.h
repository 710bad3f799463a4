// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <complex>

// Turns Touchstone values into S-parameters at the program's 50 ohm reference. Touchstone 1
// files give Z and Y parameters normalised to the reference resistance R (z = Z / R,
// y = Y * R) and S-parameters referred to R. With k = 50 / R:
//   S' = (z - kI)(z + kI)^-1,   S' = (I - ky)(I + ky)^-1,   S' = (S - rI)(I - rS)^-1,
// where r = (50 - R) / (50 + R). The two factors of each product commute.
namespace renormalise {

using Complex = std::complex<double>;

// The parameter kinds that can be converted.
enum class Kind { S, Y, Z };

// One-port value to S11 at 50 ohm; not finite when the value has no S equivalent.
Complex one_port(Kind kind, Complex value, double ohms);

// Two-port values in Touchstone's order 11, 21, 12, 22, converted in place to S at 50 ohm.
// False (values unchanged) when the matrix has no S equivalent (a singular denominator).
bool two_port(Kind kind, std::array<Complex, 4> &values, double ohms);

} // namespace renormalise
