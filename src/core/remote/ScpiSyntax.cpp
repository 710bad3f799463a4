// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/ScpiSyntax.h"

#include "core/remote/ScpiErrorQueue.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

// Turns SCPI text into commands and values, and values back into response text. A line is cut into
// commands at semicolons, each command is parsed into mnemonics, suffixes and parameters, and the
// parameters are then read as numbers, frequencies or booleans. Both cuts share one quote-aware
// splitter, so a separator inside quotes stays text. The numeric readers go through splitNumber
// and leave the caller's value unwritten when they return an error. Header characters are tested
// in upper case only, because scpi_parse_command upper-cases the header first.
bool isMnemonicChar(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
}

// Splits at `separator` outside quoted strings ('...' or "...", doubled quotes inside).
QStringList splitOutsideQuotes(const QString &text, QChar separator) {
    QStringList parts;
    QString current;
    QChar quote;
    for (const QChar c : text) {
        // Only the quote character that opened the string closes it, so an apostrophe inside
        // double quotes is plain text. An unclosed quote runs to the end of the text and takes any
        // separators with it.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar(); // a doubled quote opens again at once
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            current += c;
            continue;
        }
        if (c == separator) {
            parts << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // The last piece is added even when empty: "1," gives "1" and "". scpi_split_message drops
    // empty pieces, while scpi_parse_command keeps them as empty parameters.
    parts << current.trimmed();
    return parts;
}

// The multiplier of a frequency suffix (upper case), 0 when it is not one.
double frequencyMultiplier(const QString &suffix) {
    static const struct {
        const char *suffix;
        double multiplier;
    } table[] = {{"", 1},      {"HZ", 1},   {"K", 1e3},    {"KHZ", 1e3}, {"M", 1e6},
                 {"MHZ", 1e6}, {"MA", 1e6}, {"MAHZ", 1e6}, {"G", 1e9},   {"GHZ", 1e9}};
    for (const auto &row : table)
        if (suffix == QLatin1String(row.suffix))
            return row.multiplier;
    // No row has a multiplier of 0, so 0 can stand for an unknown suffix.
    return 0;
}

// An NRf number and what follows it: "1.5e6", "-3", ".5", "2.4 GHZ". 0 when read, else the
// SCPI error (a number beyond a double's range is out of range).
int splitNumber(const QString &text, double *number, QString *suffix) {
    // An E counts as an exponent only when digits follow it: "1e3Hz" gives 1e3 and "Hz", while
    // "5E" gives 5 and the suffix "E".
    static const QRegularExpression form(QStringLiteral(
        "^([+-]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?)\\s*([A-Za-z]*)$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return scpi_error::DataTypeError;
    // The form has matched by now, so a conversion that fails is a matter of range, not of syntax.
    bool ok = false;
    *number = m.captured(1).toDouble(&ok);
    *suffix = m.captured(2).toUpper();
    return ok && std::isfinite(*number) ? 0 : scpi_error::DataOutOfRange;
}

} // namespace

QStringList scpi_split_message(const QString &line) {
    QStringList commands;
    for (const QString &part : splitOutsideQuotes(line, QLatin1Char(';')))
        if (!part.isEmpty())
            commands << part;
    return commands;
}

// The header ends at the first white space and the rest is parameters: "SENS:MARK2? 1, 2" gives
// the mnemonics SENS and MARK, the suffixes -1 and 2, query set and the parameters "1" and "2". On
// false, *out may be partly filled.
bool scpi_parse_command(const QString &text, ScpiCommand *out) {
    *out = ScpiCommand();
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && !trimmed.at(end).isSpace())
        ++end;
    QString header = trimmed.left(end).toUpper();
    const QString rest = trimmed.mid(end).trimmed();
    if (header.endsWith(QLatin1Char('?'))) {
        out->query = true;
        header.chop(1);
    }
    if (header.startsWith(QLatin1Char('*'))) {
        out->common = true;
        header.remove(0, 1);
    } else if (header.startsWith(QLatin1Char(':'))) {
        out->absolute = true;
        header.remove(0, 1);
    }
    if (header.isEmpty())
        return false;
    // A common header is kept whole, so a colon inside it fails the character check below.
    const QStringList parts = out->common ? QStringList{header} : header.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        // Starting with a letter also guarantees that stripping the trailing digits leaves a
        // mnemonic that is not empty.
        if (part.isEmpty() || !part.at(0).isLetter())
            return false;
        for (const QChar c : part)
            if (!isMnemonicChar(c))
                return false;
        int digits = part.size();
        while (digits > 0 && part.at(digits - 1).isDigit())
            --digits;
        // A suffix never starts with 0 and fits SCPI's range of 1 to 2^31-1.
        const QString suffix = part.mid(digits);
        if (suffix.size() > 9 || suffix.startsWith(QLatin1Char('0')))
            return false;
        out->mnemonics << part.left(digits);
        // -1 cannot be mistaken for a typed suffix, since a typed one holds digits only.
        out->suffixes << (suffix.isEmpty() ? -1 : suffix.toInt());
    }
    // Without this check the splitter would turn an absent parameter list into one empty
    // parameter.
    if (!rest.isEmpty())
        for (const QString &p : splitOutsideQuotes(rest, QLatin1Char(',')))
            out->parameters << p;
    return true;
}

// Nothing between the two forms matches: for "FREQuency", FREQU is refused. Digits in longForm
// belong to the short form too.
bool scpi_mnemonic_is(const QString &typed, const char *longForm) {
    const QString full = QString::fromLatin1(longForm);
    QString shortForm;
    for (const QChar c : full)
        if (c.isUpper() || c.isDigit())
            shortForm += c;
    return typed == shortForm || typed == full.toUpper();
}

int scpi_parse_frequency(const QString &text, int64_t *hz) {
    double number = 0;
    QString suffix;
    if (const int error = splitNumber(text, &number, &suffix))
        return error;
    const double multiplier = frequencyMultiplier(suffix);
    if (multiplier == 0)
        return scpi_error::InvalidSuffix;
    // long double keeps "1.0000001GHz" at exactly 1000000100 Hz.
    const long double value = static_cast<long double>(number) * multiplier;
    // The upper bound keeps llround well inside int64_t. The sign is tested before rounding, so
    // "-0.1" is refused and not rounded to 0.
    if (!std::isfinite(double(value)) || value < 0 || value > 1e15L)
        return scpi_error::DataOutOfRange;
    *hz = static_cast<int64_t>(std::llround(value));
    return 0;
}

int scpi_parse_integer(const QString &text, int64_t *value) {
    double number = 0;
    QString suffix;
    if (const int error = splitNumber(text, &number, &suffix))
        return error;
    if (!suffix.isEmpty())
        return scpi_error::InvalidSuffix;
    // The bound is checked before llround, whose result must fit. Halves round away from zero:
    // "2.5" gives 3 and "-2.5" gives -3.
    if (!std::isfinite(number) || std::fabs(number) > 1e15)
        return scpi_error::DataOutOfRange;
    *value = static_cast<int64_t>(std::llround(number));
    return 0;
}

int scpi_parse_boolean(const QString &text, bool *value) {
    const QString word = text.trimmed().toUpper();
    if (word == QLatin1String("ON") || word == QLatin1String("OFF")) {
        *value = word == QLatin1String("ON");
        return 0;
    }
    int64_t number = 0;
    // The number is rounded before it is compared with zero, so "0.4" reads as OFF and "0.5" as
    // ON. Suffix and range errors are all reported as a data type error here.
    const int error = scpi_parse_integer(word, &number);
    if (error != 0)
        return scpi_error::DataTypeError;
    *value = number != 0;
    return 0;
}

void scpi_append_number(std::string &out, double value) {
    if (std::isnan(value)) {
        out += "9.91E+37";
        return;
    }
    if (std::isinf(value)) {
        out += value > 0 ? "9.9E+37" : "-9.9E+37";
        return;
    }
    // The shortest form of a double needs at most 24 characters, so the conversion cannot run out
    // of room. to_chars writes no terminator, hence the append up to res.ptr.
    char buffer[32];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, res.ptr);
}

std::string scpi_number(double value) {
    std::string out;
    scpi_append_number(out, value);
    return out;
}

QString scpi_quote(const QString &text) {
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, otherwise the outer pair would be
    // doubled as well.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
