// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/calibration/Calibration.h"

#include <cstdint>
#include <utility>

// Correction with error terms interpolated between calibration points. The nearest-point rule
// corrects a frequency between two calibration points with the terms of one of them, up to half
// a calibration step away; these functions interpolate every term the model keeps (e00, e11,
// deltaE, e30, e10e32, e22) linearly in its real and imaginary parts between the two calibration
// frequencies around freqHz. Beyond the calibrated range the end terms are used and `beyond`
// (when given) is set. Terms whose frequencies do not ascend fall back to the nearest point.
// As with the nearest-point rule, a value that cannot be corrected is returned unchanged.
std::pair<double, double> correct11_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond = nullptr);
// The enhanced S21 correction takes the raw S11 read with it (`raw11`, see Calibration).
std::pair<double, double> correct21_interpolated(const Calibration &cal, double re, double im,
                                                 int64_t freqHz, bool *beyond = nullptr,
                                                 const std::complex<double> *raw11 = nullptr);

// The interpolated terms themselves (Calibration::termsAt with interpolation).
ErrorTerms interpolated_terms(const Calibration &cal, int64_t freqHz, bool *beyond = nullptr);
