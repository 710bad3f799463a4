// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary text as a frequency and as a value with a unit, then writes it back: nothing
// may crash, hang or throw anything but the documented failures.
#include "FuzzTargets.h"

#include "core/rf/Formatting.h"
#include "core/rf/RFTools.h"
#include "core/rf/SITools.h"

#include <cstring>

int fuzz_value(const uint8_t *data, size_t size) {
    fuzz_quiet();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const int64_t hz = parseFrequency(text);
    fuzz_check(hz >= -1, "parseFrequency below -1");
    (void)format_frequency_inputs(text);

    Format sloppy;
    sloppy.parse_sloppy_unit = true;
    sloppy.parse_sloppy_kilo = true;
    sloppy.space_str = QStringLiteral(" ");
    try {
        const Value value(text, QStringLiteral("\u2126"), sloppy);
        (void)value.toString();
        (void)value.exactText();
        (void)value.toInt64();
    } catch (const ValueParseError &) {
    } catch (const std::overflow_error &) {
    }

    // The same bytes as a double through every writer.
    if (size >= sizeof(double)) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        (void)format_frequency(d);
        (void)format_q_factor(d);
        (void)format_capacitance(d);
        (void)format_group_delay(d);
        (void)format_complex_imp({d, -d});
        (void)RFTools::formatSweepFrequency(d);
        (void)Value(d).exactText();
    }
    return 0;
}
