// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/Formatting.h"
#include "core/rf/Decimal.h"
#include "core/rf/RFTools.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// Pins the exact text and rounding of the number formatters, from readouts with units and prefixes
// down to plain decimal output and the parsing of doubles. The readout tests are tables of
// finished strings handed to one comparison helper, while the decimal and parsing tests walk
// tables of inputs. Many rows sit on a boundary, such as a change of prefix, a rounding tie, a
// signed zero or the end of a double's range, so a changed digit there is a change of behaviour
// and not of style.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct Case {
    // Already formatted when the table is built, so the formatters have run for the whole table
    // before the first comparison.
    QString got;
    QString expected;
};

// The trace names the expected text because failures share one source line here. EXPECT lets the
// remaining rows run after a mismatch.
void check(std::initializer_list<Case> cases) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(c.got, c.expected);
    }
}
} // namespace

TEST(Formatting, Frequencies) {
    check({
        {format_frequency(14.2e6), "14.2000 MHz"},
        {format_frequency(999999.9999), "1000.000 kHz"},
        {format_frequency(14.2e6, RFTools::FMT_SHORT), "14.20MHz"},
        {format_frequency_inputs(14.05e6), "14.05MHz"},
        {format_frequency_inputs(1234567891), "1.234567891GHz"},
        {format_frequency_inputs(-5), "- Hz"},
        {format_frequency_inputs(0), "0Hz"},
        {format_frequency_inputs(QStringLiteral("14050k")), "14.05MHz"},
        {format_frequency_inputs(QStringLiteral("14.05 MHz")), "14.05MHz"},
        {format_frequency_inputs(QStringLiteral("1234567891")), "1.234567891GHz"},
        {format_frequency_inputs(QStringLiteral("-5")), "- Hz"},
        {format_frequency_inputs(QStringLiteral("oops")), "oops"},
        {RFTools::formatFrequency(14.2e6), "14.2000MHz"},
        {RFTools::formatFrequency(999999.9999), "1000.000kHz"},
        {RFTools::formatShortFrequency(290e3), "290.0kHz"},
        {RFTools::formatShortFrequency(96030), "96.03kHz"},
        {RFTools::formatSweepFrequency(14.05e6), "14.05MHz"},
        {RFTools::formatSweepFrequency(1e6), "1MHz"},
        {RFTools::formatSweepFrequency(800e6), "800MHz"},
        {RFTools::formatSweepFrequency(50e3), "50kHz"},
        {RFTools::formatSweepFrequency(0), "0Hz"},
        {RFTools::formatSweepFrequency(1234567891), "1.23456789GHz"},
    });
}

TEST(Formatting, Readouts) {
    check({
        {format_gain(20 * std::log10(0.2)), "-13.979 dB"},
        {format_gain(13.9794, true), "-13.979 dB"},
        // What rounds to zero reads without a sign.
        {format_gain(0.0, true), "0.000 dB"},
        {format_gain(-0.0004), "0.000 dB"},
        {format_gain(-0.0006), "-0.001 dB"},
        {format_q_factor(5.123), "5.123"},
        {format_q_factor(45.678), "45.68"},
        {format_q_factor(123.45), "123.5"},
        {format_q_factor(100), "100"},
        {format_q_factor(0), "0"},
        {format_q_factor(10000), "10000"},
        {format_q_factor(10000.5), "\u221e"},
        {format_q_factor(-1), "\u221e"},
        {format_vswr(1.5), "1.500"},
        {format_vswr(1.0005), "1.000"}, // the double lies below the tie
        {format_resistance(50.123), "50.123 \u2126"},
        {format_resistance(1500), "1.5 k\u2126"},
        {format_resistance(0), "0 \u2126"},
        {format_resistance(-1), "- \u2126"},
        {format_resistance(inf), "\u221e \u2126"},
        {format_capacitance(1.5915e-9), "1.5915 nF"},
        {format_capacitance(-1.5e-9), "-1.5 nF"},
        {format_capacitance(-1.5e-9, false), "- pF"},
        {format_capacitance(0), "0 F"},
        {format_capacitance(inf), "\u221e F"},
        {format_capacitance(-inf), "-\u221e F"},
        {format_inductance(1e-6), "1 \u00b5H"},
        {format_inductance(-1e-9), "-1 nH"},
        {format_inductance(-1e-9, false), "- nH"},
        {format_group_delay(1.2345e-9), "1.2345 ns"},
        {format_group_delay(12.3e-9), "12.300 ns"},
        {format_group_delay(0), "0.0000 s"},
        {format_group_delay(-2.5e-12), "-2.5000 ps"},
        {format_phase(M_PI / 4), "45.00\u00b0"},
        {format_phase(-M_PI), "-180.00\u00b0"},
        {format_phase(-1e-6), "0.00\u00b0"},
    });
}

// Resistance and reactance choose their prefixes separately, as 1.5k +j50m shows. Rounding happens
// after that choice: 999.5 gets no prefix, and rounding to three digits then turns it into 1e+03.
// The milli prefix starts below 0.1, so 0.1 stays as it is and 0.0999 reads 99.9m. A negative
// resistance reads "-" while its reactance is still shown.
TEST(Formatting, ComplexImpedance) {
    using C = std::complex<double>;
    check({
        {format_complex_imp(C(50, -25)), "50 -j25 \u2126"},
        {format_complex_imp(C(1500, 0.05)), "1.5k +j50m \u2126"},
        {format_complex_imp(C(12345.6, -4567.8)), "12.3k -j4.57k \u2126"},
        {format_complex_imp(C(-5, 3)), "-  +j3 \u2126"},
        {format_complex_imp(C(999.95, 0.1)), "1000 +j0.1 \u2126"},
        {format_complex_imp(C(1000, 999.5)), "1k +j1e+03 \u2126"},
        {format_complex_imp(C(50, 0.0999)), "50 +j99.9m \u2126"},
        {format_complex_imp(C(50, -1e-4)), "50 -j0.1m \u2126"},
    });
}

// Zero, negative zero, vanishing, missing and infinite values in every readout formatter: a
// zero has no prefix and no sign, a tiny value takes the prefix that keeps its digits, a
// missing one reads "-", an infinite one "\u221e" (the form of the reactance readouts), but
// "inf" in dB and VSWR, as the CSV export writes them.
TEST(Formatting, EdgeValues) {
    using C = std::complex<double>;
    // A NaN in either part blanks the whole impedance, whereas an infinite part leaves the other
    // readable. Small resistances get an exponent (1.234e-05) where small reactances get a prefix.
    // The smallest prefix is y, so 5e-324 needs both: 4.94e-300y. Capacitance stops earlier, with
    // 3e-15 still shown as 3 fF and 1e-30 as zero.
    check({
        {format_complex_imp(C(50, 0)), "50 +j0 \u2126"},
        {format_complex_imp(C(50, -0.0)), "50 +j0 \u2126"},
        // A resistance of exactly 0 (a lossless point) is a value, not a missing one.
        {format_complex_imp(C(0, 0)), "0 +j0 \u2126"},
        {format_complex_imp(C(-0.0, -0.0)), "0 +j0 \u2126"},
        {format_complex_imp(C(0, -79.5)), "0 -j79.5 \u2126"},
        {format_complex_imp(C(1.0000000000000002, 0)), "1 +j0 \u2126"},
        {format_complex_imp(C(50, 1e-8)), "50 +j10n \u2126"},
        {format_complex_imp(C(50, -2.5e-13)), "50 -j0.25p \u2126"},
        {format_complex_imp(C(1.234e-5, 1e-7)), "1.234e-05 +j100n \u2126"},
        {format_complex_imp(C(50, 5e-324)), "50 +j4.94e-300y \u2126"},
        {format_complex_imp(C(50, notANumber)), "- \u2126"},
        {format_complex_imp(C(notANumber, 0)), "- \u2126"},
        {format_complex_imp(C(50, inf)), "50 +j\u221e \u2126"},
        {format_complex_imp(C(50, -inf)), "50 -j\u221e \u2126"},
        {format_complex_imp(C(inf, 0)), "\u221e +j0 \u2126"},
        {format_complex_imp(C(inf, inf)), "\u221e +j\u221e \u2126"},
        {format_complex_imp(C(-inf, 0)), "-  +j0 \u2126"},

        {format_capacitance(0.0), "0 F"},
        {format_capacitance(-0.0), "0 F"},
        {format_capacitance(1e-30), "0 F"},
        {format_capacitance(3e-15), "3 fF"},
        {format_capacitance(notANumber), "- F"},
        {format_inductance(-0.0), "0 H"},
        {format_inductance(inf), "\u221e H"},
        {format_inductance(-inf), "-\u221e H"},
        {format_inductance(notANumber), "- H"},
        {format_resistance(-0.0), "0 \u2126"},
        {format_resistance(notANumber), "- \u2126"},
        {format_group_delay(-0.0), "0.0000 s"},
        {format_group_delay(notANumber), "- s"},

        {format_gain(-inf), "-inf dB"},
        {format_gain(-inf, true), "inf dB"},
        {format_gain(inf), "inf dB"},
        {format_gain(notANumber), "- dB"},
        {format_gain(1e-300), "0.000 dB"},
        {format_vswr(inf), "inf"},
        {format_vswr(1.0), "1.000"},
        {format_vswr(notANumber), "-"},
        {format_q_factor(inf), "\u221e"},
        {format_q_factor(-0.0), "0"},
        {format_q_factor(notANumber), "-"},
    });
}

// The text is the shortest that reads back as the same double, with ".0" added to whole numbers.
// Plain notation runs from 0.0001 to below 1e16: 1e15 is written out, 1e16 and 1e-05 take an
// exponent of at least two digits. Unlike the readouts, negative zero keeps its sign.
TEST(Decimal, PlainText) {
    struct Row {
        double value;
        const char *expected;
    };
    const Row rows[] = {
        {1.0, "1.0"},
        {100.0, "100.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.0001, "0.0001"},
        {1e-05, "1e-05"},
        {1.5e-07, "1.5e-07"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {123456789012345680.0, "1.2345678901234568e+17"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-14050000.5, "-14050000.5"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {inf, "inf"},
        {-inf, "-inf"},
        {notANumber, "nan"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(plain_decimal(r.value), r.expected);
        // The QString form must match the std::string form digit for digit; the expected texts are
        // plain ASCII, so Latin-1 loses nothing.
        EXPECT_EQ(plain_decimal_text(r.value), QString::fromLatin1(r.expected));
    }
}

// Rounding works on the exact binary value, and to even only on a true tie. 0.125 is exact in
// binary and goes to 0.12, while 2.675 is stored slightly low and goes to 2.67 without being a
// tie. The sign survives rounding to zero, as -0.000 shows; dropping it is left to the readout
// formatters.
TEST(Decimal, FixedDecimals) {
    struct Row {
        double value;
        int decimals;
        std::string expected;
    };
    const Row rows[] = {
        {0.125, 2, "0.12"}, // exact tie: to even
        {0.375, 2, "0.38"}, // exact tie: to even
        {2.5, 0, "2"},
        {3.5, 0, "4"},
        {2.675, 2, "2.67"},   // the double lies below 2.675
        {1.0015, 3, "1.002"}, // the double lies above 1.0015
        {-0.0001, 3, "-0.000"},
        {-0.0, 3, "-0.000"},
        {1e20, 2, "100000000000000000000.00"},
        {1e23, 0, "99999999999999991611392"}, // the exact binary value
        {inf, 3, "inf"},
        {-inf, 3, "-inf"},
        {notANumber, 3, "nan"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.expected);
        EXPECT_EQ(fixed_decimals(r.value, r.decimals), r.expected);
    }
    EXPECT_EQ(fixed_decimals_text(-1.5, 1), "-1.5");
}

TEST(Decimal, RoundedThenWritten) {
    EXPECT_EQ(plain_decimal(round_decimals(1.0500001, 3)), "1.05");
    EXPECT_EQ(round_decimals(2.675, 2), 2.67);
    EXPECT_EQ(plain_decimal(round_decimals(-0.0004, 3)), "-0.0");
    EXPECT_EQ(round_decimals(inf, 3), inf);
}

// Numbers beyond a double's range read as every number parser reads them: too small a zero of
// its sign, too large an infinity; malformed text is still refused.
TEST(ReadDouble, OutOfRangeAndMalformed) {
    struct Case {
        const char *text;
        bool ok;
        // Compared only when ok is true.
        double value;
    };
    // The exponent alone does not decide the range: 1000e-330 is 1e-327, below the smallest
    // double, and reads as zero, while 4.9e-324 is still representable. In "1e-400x" the trailing
    // letter must win over the underflow, so the text is refused.
    const Case cases[] = {
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"0.0000001e-320", true, 0.0},
        {"1e400", true, HUGE_VAL},
        {"-2.5e309", true, -HUGE_VAL},
        {"1000e-330", true, 0.0},
        {"0.5", true, 0.5},
        {"4.9e-324", true, 4.9e-324},
        {"1.0000000000000002", true, 1.0000000000000002},
        {"", false, 0.0},
        {"1e", false, 0.0},
        {"1e-400x", false, 0.0},
        {"--1", false, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A value that no row expects, so a refused text that still wrote to the output would be
        // noticed.
        double v = 7.0;
        EXPECT_EQ(read_double(c.text, &v), c.ok);
        if (!c.ok) {
            EXPECT_EQ(v, 7.0);
            continue;
        }
        EXPECT_EQ(v, c.value);
        // 0.0 == -0.0 holds, so the comparison above cannot tell them apart; the sign bit has to
        // be checked separately.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    }
}
