// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/rf/SITools.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {
constexpr double inf = std::numeric_limits<double>::infinity();

// Builds a Format from the defaults plus one change, so a table row shows just the settings that
// differ. It does no checking itself; bad settings are refused when a Value is built with the
// result.
Format with(const std::function<void(Format &)> &change) {
    Format f;
    change(f);
    return f;
}
} // namespace

// Checks the written text: number, then SI prefix, then unit. With the default format, 14.2e6 Hz
// is scaled to 14.2 mega and filled to six digits, giving "14.2000MHz".
TEST(Value, Writes) {
    struct Case {
        double value;
        QString unit;
        Format format;
        QString expected;
    };
    // Drops trailing zeros and a bare decimal point: 1e6 Hz becomes "1MHz" instead of
    // "1.00000MHz".
    const Format strip = with([](Format &f) { f.allow_strip = true; });
    // Leaves three decimals for a value between 1 and 10. 1.0625 lies halfway between 1.062 and
    // 1.063, and the even last digit wins.
    const Format four = with([](Format &f) { f.max_nr_digits = 4; });
    // Offsets count steps of a thousand, so max_offset = 1 stops at kilo and 2e6 is written as
    // infinity. The double nearest 1e24 is 999999999999999983222784, a little under 1000 Z, so
    // with max_offset = 7 it still prints, rounded to "1000.000Z". The double nearest 1e27 is a
    // little over 1000 Y and becomes infinity.
    const Case cases[] = {
        {14.2e6, "Hz", {}, "14.2000MHz"},
        // The prefix comes from the unrounded value.
        {999999.9999, "Hz", {}, "1000.000kHz"},
        {1e6, "Hz", {}, "1.00000MHz"},
        {1e-30, "", {}, "0.00000"},
        {0.0, "F", {}, "0.00000F"},
        {-0.0, "", {}, "-0.00000"},
        {4.7e-6, "F", {}, "4.70000\u00b5F"},
        {1.5e-9, "s", {}, "1.50000ns"},
        {-2.5e-12, "s", {}, "-2.50000ps"},
        {123.456789, "", {}, "123.457"},
        {12.3456789, "", {}, "12.3457"},
        {inf, "Hz", {}, "\u221eHz"},
        {-inf, "Hz", {}, "-\u221eHz"},
        {1e27, "", {}, "\u221e"},
        {9.99e26, "", {}, "999.000Y"},
        {2e6, "Hz", with([](Format &f) { f.max_offset = 1; }), "\u221eHz"},
        {1e24, "", with([](Format &f) { f.max_offset = 7; }), "1000.000Z"},
        {5e9, "", with([](Format &f) {
             // With assume_infinity off, a value too large for the permitted prefixes is written
             // out in full, here with no prefix at all.
             f.assume_infinity = false;
             f.max_offset = 0;
         }),
         "5000000000.000"},
        {1e-6, "", with([](Format &f) { f.min_offset = 0; }), "0.00000"},
        {0.5, "", with([](Format &f) { f.min_offset = 0; }), "0.50000"},
        // Ties on the exact binary value go to the even neighbour.
        {1.0625, "", four, "1.062"},
        {1.1875, "", four, "1.188"},
        {2.5, "", with([](Format &f) { f.max_nr_digits = 3; }), "2"},
        {3.5, "", with([](Format &f) { f.max_nr_digits = 3; }), "4"},
        {5.0, "", with([](Format &f) { f.fix_decimals = true; }), "5.000"},
        {5.0, "", with([](Format &f) { f.max_nr_digits = 30; }), "5.00000000000000000000000000000"},
        {5.0, "", with([](Format &f) { f.allways_signed = true; }), "+5.00000"},
        {0.0, "", with([](Format &f) { f.allways_signed = true; }), "+0.00000"},
        {-5.0, "", with([](Format &f) { f.allways_signed = true; }), "-5.00000"},
        {1e6, "Hz", strip, "1MHz"},
        {0.0, "Hz", strip, "0Hz"},
        {1.5e3, "Hz", with([](Format &f) { f.space_str = " "; }), "1.50000 kHz"},
        {-1.0, "Hz", with([](Format &f) {
             // -1 lies under the minimum of 0, so the replacement text stands in for number and
             // prefix; the unit still follows it.
             f.printable_min = 0;
             f.unprintable_under = "- ";
         }),
         "- Hz"},
        {11.0, "V", with([](Format &f) {
             // The same at the upper end: 11 is over 10, so "> " is written before the unit.
             f.printable_max = 10;
             f.unprintable_over = "> ";
         }),
         "> V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(Value(c.value, c.unit, c.format).toString(), c.expected);
    }
}

// Checks reading text into a Value: blanks are ignored, a prefix multiplies the number and the
// unit may be left out. "1e+3k" is 1000 times 1000, so 1000000. Exponents are bounded too:
// 1e2000000 is refused, while 1e-2000000 becomes 0.
TEST(Value, Reads) {
    struct Case {
        QString text;
        QString unit;
        Format format;
        QString exact; // empty: the text is not a value
    };
    // Sloppy units ignore the case of the unit but not of the prefix: "14.05 mhz" is milli and
    // "14.05 MHZ" is mega. Sloppy kilo accepts "K" for "k".
    const Format sloppy = with([](Format &f) {
        f.parse_sloppy_unit = true;
        f.parse_sloppy_kilo = true;
    });
    // Without assumed infinity, the infinity sign is no value and reading it throws.
    const Format noInfinity = with([](Format &f) { f.assume_infinity = false; });
    // Finite input is pulled to the nearer limit, -5 to 0 and 20 to 10, but the infinity sign
    // passes through unclamped.
    const Format clamped = with([](Format &f) {
        f.parse_clamp_min = 0;
        f.parse_clamp_max = 10;
    });
    const Case cases[] = {
        {"1.5 GHz", "Hz", {}, "1500000000"},
        {"14050k", "Hz", {}, "14050000"},
        {"1e+3k", "", {}, "1000000"},
        {"1E3", "", {}, "1000"},
        {"+.5", "", {}, "0.5"},
        {"5.", "", {}, "5"},
        {"- 5 0", "", {}, "-50"},
        {"-0", "", {}, "-0"},
        {"0e99999999999999999999", "", {}, "0"},
        // Written digits are kept exactly up to 28 significant digits, ties to even.
        {"1.2345678901234567890123456789", "", {}, "1.234567890123456789012345679"},
        {"1.0000000000000000000000000005", "", {}, "1"},
        {"1.0000000000000000000000000015", "", {}, "1.000000000000000000000000002"},
        // A negative prefix factor is the double nearest to its power, taken exactly.
        {"14.05 mhz", "Hz", sloppy, "0.01405000000000000029247437805"},
        {"4.7\u00b5F", "F", {}, "0.000004699999999999999787316125582"},
        {"14.05 MHZ", "Hz", sloppy, "14050000"},
        {"5K", "Hz", sloppy, "5000"},
        {"5K", "Hz", {}, ""},
        {"14.05 MHZ", "Hz", {}, ""},
        {"\u221e", "Hz", {}, "inf"},
        {"-\u221e", "", {}, "-inf"},
        {"\u221e", "", clamped, "inf"},
        {"\u221e", "", noInfinity, ""},
        {"+\u221e", "", {}, ""},
        {"-5", "", clamped, "0"},
        {"20", "", clamped, "10"},
        {"1e2000000", "", {}, ""},
        {"1e-2000000", "", {}, "0"},
        {"", "Hz", {}, ""},
        {"Hz", "Hz", {}, ""},
        {"k", "", {}, ""},
        {"abc", "", {}, ""},
        {"1.2.3", "", {}, ""},
        {"1e", "", {}, ""},
        {".", "", {}, ""},
        {"1,5", "", {}, ""},
        {"1_000", "", {}, ""},
        {"0x10", "", {}, ""},
        {"nan", "", {}, ""},
        {"inf", "", {}, ""},
        {"\u0661", "", {}, ""}, // a digit, but not an ASCII one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // An empty expectation marks text that must throw. Zero is expected as "0", so the two
        // cannot be confused.
        if (c.exact.isEmpty()) {
            EXPECT_THROW(Value(c.text, c.unit, c.format), ValueParseError);
        } else {
            // Compares the exact decimal text, since a comparison as doubles would hide
            // differences past about 17 digits.
            EXPECT_EQ(Value(c.text, c.unit, c.format).exactText(), c.exact);
        }
    }
}

TEST(Value, HoldsDoublesExactly) {
    // A double is held with all its binary digits, so the 28-digit limit for written text does not
    // apply here. This is the full expansion of the double nearest 0.1.
    EXPECT_EQ(Value(0.1).exactText(), "0.1000000000000000055511151231257827021181583404541015625");
    EXPECT_EQ(Value(-0.0).exactText(), "-0");
    EXPECT_EQ(Value(1e23).exactText(), "99999999999999991611392");
    // Read text beyond the double range stays finite and exact.
    const Value huge("1e400");
    EXPECT_TRUE(huge.isFinite());
    EXPECT_EQ(huge.toDouble(), inf);
    EXPECT_EQ(huge.toString(), "\u221e");
}

// Checks rounding to int64_t, with ties going to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// It holds both for values built from doubles and for those read from text.
TEST(Value, ToWholeNumber) {
    struct Case {
        Value value;
        int64_t expected;
    };
    // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 then cutting off the
    // fraction would wrongly give 1. The text a hair above 0.5 must give 1, which works only if
    // its last digit is not lost in a double.
    const Case cases[] = {
        {Value(2.5), 2},
        {Value(3.5), 4},
        {Value(-2.5), -2},
        {Value(0.49999999999999994), 0},
        {Value("2.5"), 2},
        {Value("3.5"), 4},
        {Value("-0.5"), 0},
        {Value("0.5000000000000000000000000001"), 1},
        {Value("1e-30"), 0},
        {Value("1.5e3"), 1500},
        {Value("9223372036854775807"), std::numeric_limits<int64_t>::max()},
        {Value("-9223372036854775808"), std::numeric_limits<int64_t>::min()},
        {Value(-0x1p63), std::numeric_limits<int64_t>::min()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.exactText().toStdString());
        EXPECT_EQ(c.value.toInt64(), c.expected);
    }
    // 0x1p63 is 9223372036854775808, one more than int64_t can hold, whereas -0x1p63 above is
    // exactly its minimum. NaN and the infinities throw the same exception.
    for (const Value &v : {Value(inf), Value(-inf), Value(std::nan("")), Value(0x1p63),
                           Value("9223372036854775808"), Value("1e400")}) {
        SCOPED_TRACE(v.exactText().toStdString());
        EXPECT_THROW(v.toInt64(), std::overflow_error);
    }
}

TEST(Value, ParseFailureKeepsTheValue) {
    Value v(QStringLiteral("5k"), QStringLiteral("Hz"));
    // "5x" starts with a readable 5, so an early store would show up here. The old 5000 must
    // survive the throw.
    EXPECT_THROW(v.parse(QStringLiteral("5x")), ValueParseError);
    EXPECT_EQ(v.toInt64(), 5000);
    // parse() gives back a Value that can be read at once, and the unit set at construction
    // outlasts each new number.
    EXPECT_EQ(v.parse(QStringLiteral("7")).toInt64(), 7);
    EXPECT_EQ(v.parse(2.0).toDouble(), 2.0);
    EXPECT_EQ(v.unit(), "Hz");
}

TEST(Format, RejectsInconsistentSettings) {
    // Digits must lie in 3 to 30 and offsets in -8 to 8, with the minimum not above the maximum.
    // Equal clamp limits are refused, unlike equal offsets, which the list of good settings
    // accepts.
    const std::function<void(Format &)> bad[] = {
        [](Format &f) { f.max_nr_digits = 2; },
        [](Format &f) { f.max_nr_digits = 31; },
        [](Format &f) { f.min_offset = -9; },
        [](Format &f) { f.max_offset = 9; },
        [](Format &f) { f.min_offset = 2, f.max_offset = 1; },
        [](Format &f) { f.parse_clamp_min = 1, f.parse_clamp_max = 1; },
        [](Format &f) { f.parse_clamp_min = std::nan(""); },
        [](Format &f) { f.printable_min = 5, f.printable_max = 0; },
    };
    for (const auto &change : bad) {
        EXPECT_THROW(Value(1.0, "", with(change)), std::invalid_argument);
        // Settings are checked when building from text as well, so "1" must fail on the format and
        // not be read first with bad limits.
        EXPECT_THROW(Value(QStringLiteral("1"), "", with(change)), std::invalid_argument);
    }
    const std::function<void(Format &)> good[] = {
        [](Format &f) { f.max_nr_digits = 3; },
        [](Format &f) { f.max_nr_digits = 30; },
        [](Format &f) { f.min_offset = 0, f.max_offset = 0; },
    };
    // Also writes the value, so settings at the edge of their range must work in use and not just
    // pass the check.
    for (const auto &change : good)
        EXPECT_NO_THROW(Value(1.0, "", with(change)).toString());
}

TEST(ClampValue, Limits) {
    EXPECT_EQ(clamp_value(5.0, 0.0, 10.0), 5.0);
    EXPECT_EQ(clamp_value(-1.0, 0.0, 10.0), 0.0);
    EXPECT_EQ(clamp_value(11.0, 0.0, 10.0), 10.0);
    // Equal limits are allowed here and leave a single possible result; only swapped limits throw.
    EXPECT_EQ(clamp_value(3, 3, 3), 3);
    EXPECT_THROW(clamp_value(1.0, 10.0, 0.0), std::invalid_argument);
}
