// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/SITools.h"

#include <QString>

#include <complex>

// Display formatters of the marker readouts and analyses. Values in base units: Hz, ohms,
// farads, henries, seconds, radians.

extern const Format FMT_FREQ;        // "14.2000 MHz"
extern const Format FMT_FREQ_INPUTS; // "14.05MHz"; "- Hz" below 0
extern const Format FMT_Q_FACTOR;    // no prefix, 4 digits, stripped
extern const Format FMT_GROUP_DELAY; // "1.2345 ns"
extern const Format FMT_REACT;       // "1.5915 nF", stripped

QString format_frequency(double freqHz, const Format &format = FMT_FREQ);
// For the frequency fields, which read the text back. A text that does not read as a
// frequency is returned unchanged.
QString format_frequency_inputs(double freqHz);
QString format_frequency_inputs(const QString &freqText);
QString format_gain(double db, bool invert = false); // "-13.979 dB"
QString format_q_factor(double q);                   // "∞" below 0 and above 10000
QString format_vswr(double vswr);                    // "1.500"
QString format_resistance(double ohms);              // "- Ω" when negative
QString format_capacitance(double farads, bool allowNegative = true);
QString format_inductance(double henries, bool allowNegative = true);
QString format_group_delay(double seconds);
QString format_phase(double radians); // "45.00°"
// "50 -j25 Ω", "1.5k +j50m Ω"; "- " in place of a real part that is not positive.
QString format_complex_imp(std::complex<double> z);
