// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/ReplyFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Feeds raw text fields to the number and frequency parsers and checks both the accept flag and
// the value written through the pointer. Each test walks a table of cases and compares the value
// just for accepted fields. The number parser lets a well-formed number overflow to infinity or
// underflow to a signed zero, while the frequency parser takes plain decimal digits and refuses
// what int64_t cannot hold.
TEST(ReplyFields, ValueFields) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *field;
        bool ok;
        double value; // when ok; NaN: expect NaN
    };
    // The digits count together with the exponent: 123456789e301 is about 1.2e309, past the
    // largest double of about 1.8e308, so it reads as infinity.
    const Case cases[] = {
        {"0.5", true, 0.5},
        {"-0.5", true, -0.5},
        {"+0.5", true, 0.5},
        {"+-0.5", false, 0},
        {"++0.5", false, 0},
        {"-+0.5", false, 0},
        {"--0.5", false, 0},
        {"1e400", true, inf},
        {"+1e400", true, inf},
        {"-1e400", true, -inf},
        {"1e-400", true, 0.0},
        {"-1e-400", true, -0.0},
        {"0.0000001e-330", true, 0.0},
        {"123456789e301", true, inf},
        {"0.000123e-320", true, 0.0},
        {"1e99999999999999999999999", true, inf},
        {"1e-99999999999999999999999", true, 0.0},
        // Zeros leading the exponent do not use up its counted digits.
        {"1e0000000000000000000400", true, inf},
        {"-1e-0000000000000000000400", true, -0.0},
        {"1.7976931348623157e308", true, 1.7976931348623157e308},
        {"4.9e-324", true, 4.9e-324},
        {"9.6", true, 9.6},
        {"nan", true, std::nan("")},
        {"inf", true, inf},
        {"-inf", true, -inf},
        {"", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"1.5x", false, 0},
        {"0x10", false, 0},
        {" 1", false, 0},
        {"1e", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Preset to a number no case expects, so a parser that accepts a field but leaves the
        // output alone fails.
        double v = 12345;
        ASSERT_EQ(parse_value_field(QString::fromLatin1(c.field), &v), c.ok);
        if (!c.ok)
            continue;
        // NaN compares unequal to itself, so it needs its own check.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(v));
        } else {
            EXPECT_EQ(v, c.value);
            // 0.0 == -0.0 holds, so only the sign bit shows that "-1e-400" keeps its minus.
            EXPECT_EQ(std::signbit(v), std::signbit(c.value));
        }
    }
}

TEST(ReplyFields, FrequencyEntries) {
    struct Case {
        const char *entry;
        bool ok;
        int64_t hz;
    };
    // The largest int64_t is accepted, and one more is refused instead of wrapping. "5O" ends in
    // the letter O.
    const Case cases[] = {
        {"50000", true, 50000},
        {"0", true, 0},
        {"900000000", true, 900000000},
        {"9223372036854775807", true, INT64_MAX},
        {"9223372036854775808", false, 0},
        {"1234567890123456789012345", false, 0},
        {"", false, 0},
        {"+5", false, 0},
        {"-5", false, 0},
        {"5O", false, 0},
        {"1e6", false, 0},
        {" 5", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        int64_t hz = -1;
        ASSERT_EQ(parse_frequency_entry(QString::fromLatin1(c.entry), &hz), c.ok);
        if (c.ok) {
            EXPECT_EQ(hz, c.hz);
        }
    }
}
