// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// The bits of a double, so -0.0 and 0.0 (and NaN payloads) count as different.
inline uint64_t double_bits(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Same length, same frequencies, bit-identical values: what a file round trip must give.
inline void expect_bit_exact(const DatapointList &got, const DatapointList &want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].freq, want[i].freq);
        EXPECT_EQ(double_bits(got[i].re), double_bits(want[i].re)) << want[i].re;
        EXPECT_EQ(double_bits(got[i].im), double_bits(want[i].im)) << want[i].im;
    }
}
