// SPDX-License-Identifier: GPL-3.0-or-later
// An analyser's reply text, decoded as the exchange decodes it: the value lines, each line read
// as a frequency entry and as a value line, the second line (as "version" and "cal" use it, then
// read as a version), the model named in "info" and the capture offer in "help".
#include "FuzzTargets.h"

#include "core/hardware/ReplyText.h"
#include "core/hardware/Version.h"
#include "core/hardware/ReplyFields.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// The C library's reading of a plain decimal number, whatever the process locale.
double referenceValue(const QByteArray &field) {
    // Created once and kept for the life of the process. The null end pointer means trailing text
    // would be ignored unnoticed, so only fields that passed isPlainDecimal are given to this
    // function.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return strtod_l(field.constData(), nullptr, c);
}

// Any two NaNs count as equal, whatever their payload; all other values must match in every bit,
// so 0.0 and -0.0 differ.
bool sameBits(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// ASCII digits only, whereas QChar::isDigit also takes the decimal digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// [+-]digits[.digits][(e|E)[+-]digits], with a digit before or after the point.
bool isPlainDecimal(const QString &s) {
    int i = 0;
    const int n = s.size();
    if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    // Counts digits on both sides of the point together, so "5." and ".5" pass while "." and "+"
    // fail.
    int digits = 0;
    for (; i < n && isDigit(s[i]); ++i)
        ++digits;
    if (i < n && s[i] == QLatin1Char('.'))
        for (++i; i < n && isDigit(s[i]); ++i)
            ++digits;
    if (digits == 0)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            ++i;
        // An exponent mark needs digits of its own: "1e5" passes, "1e" and "1e+" do not.
        int exponentDigits = 0;
        for (; i < n && isDigit(s[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0)
            return false;
    }
    // Anything left over, even a trailing blank, makes the text not plain.
    return i == n;
}

// A plain decimal must be accepted and match strtod bit for bit. Any other text may be accepted or
// refused, but if accepted, a NaN or an infinity needs something in the text that explains it.
void checkValueField(const QString &field) {
    double v = 0;
    const bool ok = parse_value_field(field, &v);
    if (!isPlainDecimal(field)) {
        if (ok) {
            const QString lower = field.toLower();
            fuzz_check(!std::isnan(v) || lower.contains(QLatin1String("nan")),
                       "not-a-number from a field without nan");
            fuzz_check(std::isfinite(v) || std::isnan(v) || lower.contains(QLatin1String("inf")) ||
                           lower.contains(QLatin1Char('e')),
                       "infinity from a field without inf or an exponent");
        }
        return;
    }
    fuzz_check(ok, "a plain decimal number was refused: " + field.toStdString());
    // This covers overflow too: for "1e999" strtod gives infinity, so the parser must accept the
    // field and give infinity as well.
    fuzz_check(sameBits(v, referenceValue(field.toLatin1())),
               "a decimal number read otherwise than strtod reads it: " + field.toStdString());
}

void checkFrequencyEntry(const QString &line) {
    // Starting at -1 exposes a parser that reports success without storing a number, as the check
    // for a negative frequency then fails.
    int64_t hz = -1;
    const bool ok = parse_frequency_entry(line, &hz);
    const bool allDigits = !line.isEmpty() && std::all_of(line.begin(), line.end(), isDigit);
    fuzz_check(!ok || allDigits, "a frequency entry with other than digits");
    if (!allDigits)
        return;
    QString significant = line;
    // Leading zeros go, but one character stays: "00150" becomes "150" and "000" becomes "0", the
    // forms QString::number gives.
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    // The largest int64_t has 19 digits, so 18 or fewer always fit. Longer entries may be refused,
    // but an accepted one must still print back the same, which catches a wrapped overflow.
    if (significant.size() < 19)
        fuzz_check(ok, "a frequency entry of digits that fits was refused");
    if (ok) {
        fuzz_check(hz >= 0, "a negative frequency");
        fuzz_check(QString::number(hz) == significant, "a frequency entry read otherwise");
    }
}

} // namespace

int fuzz_reply(const uint8_t *data, size_t size) {
    fuzz_quiet();
    // Latin-1 maps each byte to one character, so no input is rejected or altered by the decoding.
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), int(size));

    const QStringList lines = reply_value_lines(text);
    const int pieces = text.split(QStringLiteral("\r\n")).size();
    // Three pieces give one value line; a text without CR LF is one piece, and max turns the -1
    // into 0.
    fuzz_check(lines.size() == std::max(0, pieces - 2), "value lines are not the pieces less two");
    for (const QString &line : lines) {
        fuzz_check(!line.contains(QLatin1String("\r\n")), "a value line holds CR LF");
        checkFrequencyEntry(line);
        checkValueField(line);
        double re = 0, im = 0;
        const bool ok = parse_value_line(line, &re, &im);
        // Empty parts are kept, so "1 " gives the two fields "1" and "", and two blanks in a row
        // give three fields.
        const QStringList fields = line.split(QLatin1Char(' '));
        fuzz_check(!ok || fields.size() == 2, "a value line without exactly one blank");
        if (fields.size() == 2) {
            double r = 0, i = 0;
            // When the first field fails, the second is not parsed and i stays 0, so the numbers
            // are compared only if ok.
            fuzz_check(ok == (parse_value_field(fields[0], &r) && parse_value_field(fields[1], &i)),
                       "a value line read otherwise than its two fields");
            if (ok)
                fuzz_check(sameBits(r, re) && sameBits(i, im), "a value line's numbers differ");
            checkValueField(fields[0]);
            checkValueField(fields[1]);
        }
    }

    bool ok = false;
    const QString second = reply_second_line(text, &ok);
    fuzz_check(ok || second.isEmpty(), "a second line where there is none");
    fuzz_check(!second.contains(QLatin1Char('\r')) && !second.contains(QLatin1Char('\n')),
               "the second line holds a line break");
    const Version version(second);
    fuzz_check(version.major >= 0 && version.minor >= 0 && version.revision >= 0,
               "a negative version number");

    const QString model = firmware_model(text);
    // The search starts at index 1, so a name at the very start of the text does not count.
    fuzz_check(model.isEmpty() || text.indexOf(model, 1) >= 0, "a model the text does not name");
    // The longer name contains the shorter one, so it is tested first and must win even where the
    // shorter name stands earlier in the text.
    if (text.indexOf(QLatin1String("NanoVNA-H"), 1) >= 0)
        fuzz_check(model == QLatin1String("NanoVNA-H"), "NanoVNA-H not preferred");
    else if (text.indexOf(QLatin1String("NanoVNA"), 1) < 0)
        fuzz_check(model.isEmpty(), "a model where none is named");
    fuzz_check(help_offers_capture(text) == text.contains(QLatin1String("capture")),
               "the capture offer differs from the text");
    return 0;
}
