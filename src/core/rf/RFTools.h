// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/rf/SITools.h"

#include <QString>

#include <complex>
#include <cstdint>

// Free RF conversions. Impedances in ohms, frequencies in Hz, capacitance in farads,
// inductance in henries.
using Complex = std::complex<double>;

// ref * (1 + gamma) / (1 - gamma). An open (gamma exactly 1) is an infinite resistance: inf + j0.
Complex gamma_to_impedance(Complex gamma, double ref = 50.0);
Complex reflection_coefficient(Complex z, double ref = 50.0);
Complex impedance_to_norm(Complex z, double ref = 50.0);
Complex norm_to_impedance(Complex z, double ref = 50.0);
double impedance_to_capacitance(Complex z, double freqHz);
double impedance_to_inductance(Complex z, double freqHz);
// Parallel equivalent of a series impedance; an infinite part (an open) stays infinite.
Complex serial_to_parallel(Complex z);
// Series equivalent of a parallel pair; 0 + j0 stays 0 + j0.
Complex parallel_to_serial(Complex z);
// Group delay in seconds at `index` (finite difference, no unwrapping); 0 for an empty list.
double groupDelay(const DatapointList &points, size_t index);
// Whole Hz from user text ("14.05MHz", "5K", "100k"), or -1 when the text is not a frequency.
int64_t parseFrequency(const QString &text);

// Frequency formatters for fixed places in the user interface, and the lenient frequency reader.
class RFTools {
public:
    static const Format FMT_FREQ;  // all defaults
    static const Format FMT_SHORT; // 4 digits
    static const Format FMT_SWEEP; // 9 digits, stripped
    static const Format FMT_PARSE; // any unit case, "K" for kilo, at least 0

    static QString formatFrequency(double freqHz);      // 14.2000MHz
    static QString formatShortFrequency(double freqHz); // 290.0kHz
    static QString formatSweepFrequency(double freqHz); // 14.05MHz, 1MHz
    static int64_t parseFrequency(const QString &text) { return ::parseFrequency(text); }
};
