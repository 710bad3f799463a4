// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the number writers and the frequency reader: a marker readout writes about twenty
// numbers per point, and every typed frequency goes through parseFrequency.
#include "core/rf/Decimal.h"
#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"

#include <benchmark/benchmark.h>

#include <complex>

namespace {
// Frequencies spread over prefixes and digit counts, so no single branch is measured.
const double kFrequencies[] = {14.2e6, 999999.9999, 50e3, 1234567891, 0, 433.92e6, 7.1e3};
// The count comes from the array itself, so frequencies can be added or removed without touching
// the modulo in the loops that use it.
constexpr size_t kCount = sizeof kFrequencies / sizeof kFrequencies[0];

// Each iteration formats one frequency and moves to the next, wrapping after the last, so the
// reported time is an average over the list. DoNotOptimize keeps the compiler from dropping a call
// whose result is unused.
void BM_format_frequency(benchmark::State &state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(format_frequency(kFrequencies[i++ % kCount]));
}
BENCHMARK(BM_format_frequency);

void BM_formatSweepFrequency(benchmark::State &state) {
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RFTools::formatSweepFrequency(kFrequencies[i++ % kCount]));
}
BENCHMARK(BM_formatSweepFrequency);

void BM_parseFrequency(benchmark::State &state) {
    // The strings are built before the timed loop, so only the parsing is measured. The 5 in the
    // loop must follow this list's length: larger would read past the end, smaller would skip
    // entries.
    const QString texts[] = {QStringLiteral("14.05MHz"), QStringLiteral("14050000"),
                             QStringLiteral("5K"), QStringLiteral("1.5 GHz"),
                             QStringLiteral("14.05 mhz")};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(parseFrequency(texts[i++ % 5]));
}
BENCHMARK(BM_parseFrequency);

void BM_plain_decimal_text(benchmark::State &state) {
    // The mix covers a negative zero, a small exponent, a repeating fraction and a large whole
    // number. The 7 below is this list's length and must change with it.
    const double values[] = {0.1, 14050000.0, -0.0, 1.5e-7, 1.0 / 3, 1e16, 123.456};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain_decimal_text(values[i++ % 7]));
}
BENCHMARK(BM_plain_decimal_text);

void BM_fixed_decimals_text(benchmark::State &state) {
    size_t i = 0;
    // The value steps from -13.9794 to -7.9794 and starts again, so the whole part drops from two
    // digits to one at the fifth step (-9.9794).
    for (auto _ : state)
        benchmark::DoNotOptimize(fixed_decimals_text(-13.9794 + double(i++ % 7), 3));
}
BENCHMARK(BM_fixed_decimals_text);

// One marker's readout line-up: frequency, impedance, gain, phase, Q, VSWR, C, L, ...
void BM_marker_readout(benchmark::State &state) {
    const std::complex<double> z(48.2, -12.7);
    // One iteration is the whole line-up of twenty calls, so divide the reported time by 20 for
    // the cost per number.
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_frequency(14.2e6));
        benchmark::DoNotOptimize(format_complex_imp(z));
        benchmark::DoNotOptimize(format_complex_imp(z / 50.0));
        benchmark::DoNotOptimize(format_complex_imp(1.0 / z));
        benchmark::DoNotOptimize(format_gain(-13.9794));
        benchmark::DoNotOptimize(format_gain(-0.0123, true));
        benchmark::DoNotOptimize(format_phase(-0.2571));
        // This agrees with z above: 12.7 / 48.2 = 0.2635.
        benchmark::DoNotOptimize(format_q_factor(0.2635));
        benchmark::DoNotOptimize(format_vswr(1.31));
        benchmark::DoNotOptimize(format_resistance(48.2));
        // The parallel equivalent of z: (48.2² + 12.7²) / 48.2 = 51.55.
        benchmark::DoNotOptimize(format_resistance(51.55));
        benchmark::DoNotOptimize(format_capacitance(8.92e-10));
        benchmark::DoNotOptimize(format_capacitance(8.33e-10, false));
        benchmark::DoNotOptimize(format_inductance(-1.42e-7));
        benchmark::DoNotOptimize(format_inductance(-1.52e-7, false));
        benchmark::DoNotOptimize(format_group_delay(1.2345e-9));
        benchmark::DoNotOptimize(format_group_delay(-2.5e-12));
        benchmark::DoNotOptimize(format_resistance(12.7));
        benchmark::DoNotOptimize(format_gain(-1.234));
        benchmark::DoNotOptimize(format_phase(1.0));
    }
}
BENCHMARK(BM_marker_readout);
} // namespace
