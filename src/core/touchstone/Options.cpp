// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/Options.h"

#include "core/files/InputFile.h"
#include "core/rf/Decimal.h"
#include "core/touchstone/NumberText.h"

#include <QStringList>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// Reads the resistance token, a decimal number taken exactly ("15.063"). False when it is not
// a finite number.
bool parseResistance(const QString &token, double *out) {
    // The value goes to a local first, so `out` is untouched on failure. The number reader accepts
    // "inf" and "nan", hence the finite test; zero and negative numbers pass here and are refused
    // by the caller.
    const std::string text = token.toStdString();
    double value = 0;
    if (!touchstone_text::parse_double(text, &value) || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

} // namespace

Options::Options(const QString &unit_, const QString &parameter_, const QString &format_,
                 double resistance_)
    : unit(unit_.toLower())
    , parameter(parameter_.toLower())
    , format(format_.toLower())
    , resistance(resistance_) {
    // The checks compare with lower-case names, so they look at the lowered members, while the
    // messages show the text as it was given.
    if (!isUnit(unit))
        throw std::invalid_argument("Illegal frequency unit: " + unit_.toStdString());
    if (!isParameter(parameter))
        throw std::invalid_argument("Illegal parameter: " + parameter_.toStdString());
    if (!isFormat(format))
        throw std::invalid_argument("Illegal format: " + format_.toStdString());
    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (!(resistance > 0) || !std::isfinite(resistance))
        throw std::invalid_argument("Illegal resistance: " + plain_decimal(resistance_));
}

bool Options::isUnit(const QString &text) {
    return text == QLatin1String("ghz") || text == QLatin1String("mhz") ||
           text == QLatin1String("khz") || text == QLatin1String("hz");
}

bool Options::isParameter(const QString &text) {
    // This is a substring test: "sy" passes and "sz" does not. An empty text is contained in every
    // string, so it has to be excluded first.
    return !text.isEmpty() && QStringLiteral("syzgh").contains(text);
}

bool Options::isFormat(const QString &text) {
    return text == QLatin1String("ma") || text == QLatin1String("db") ||
           text == QLatin1String("ri");
}

// Collects the options in a separate object and assigns it to this one only after the last token,
// so each failing return leaves the current options as they were.
bool Options::parse(const QString &line, QString *failure) {
    auto fail = [&](const QString &reason) {
        if (failure)
            *failure = reason + files::quote(line);
        return false;
    };
    if (!line.startsWith(QLatin1Char('#')))
        return fail(QStringLiteral("Not an option line: "));

    // Dropping only the '#' lets "#GHz" and "# GHz" read alike, and simplified() turns tabs and
    // runs of blanks into single spaces for the split.
    const QStringList tokens =
        line.mid(1).toLower().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Each option line starts from the defaults, also the second of two texts read into one
    // Touchstone.
    Options next;
    // The options may come in any order but only once each: with its flag set, a second unit such
    // as "MHz" after "GHz" matches no branch and makes the line illegal.
    bool haveUnit = false, haveParameter = false, haveFormat = false, haveResistance = false;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens[i];
        if (!haveUnit && isUnit(token)) {
            next.unit = token;
            haveUnit = true;
        } else if (!haveParameter && isParameter(token)) {
            next.parameter = token;
            haveParameter = true;
        } else if (!haveFormat && isFormat(token)) {
            next.format = token;
            haveFormat = true;
        } else if (!haveResistance && token == QLatin1String("r")) {
            // The increment consumes the number after "r", so the loop does not see it as a token
            // of its own. The bounds test must come first, for a line that ends in "r".
            if (i + 1 >= tokens.size() || !parseResistance(tokens[++i], &next.resistance) ||
                next.resistance <= 0)
                return fail(QStringLiteral("Illegal option line: "));
            haveResistance = true;
        } else {
            return fail(QStringLiteral("Illegal option line: "));
        }
    }
    *this = next;
    return true;
}

QString Options::toString() const {
    return QStringLiteral("# %1 %2 %3 r %4")
        .arg(unit, parameter, format, resistanceText())
        .toUpper();
}

// Below 1e15 a whole double converts to qint64 exactly; larger ones would not all fit, so they
// take the decimal path.
QString Options::resistanceText() const {
    // Whole numbers as written in files ("50"), others in plain decimal text ("15.063").
    if (resistance == std::trunc(resistance) && std::fabs(resistance) < 1e15)
        return QString::number(qint64(resistance));
    return plain_decimal_text(resistance);
}

// With "ghz" a file value of 1.5 stands for 1500000000 Hz. The last return serves "hz".
int64_t Options::factor() const {
    if (unit == QLatin1String("ghz"))
        return 1000000000;
    if (unit == QLatin1String("mhz"))
        return 1000000;
    if (unit == QLatin1String("khz"))
        return 1000;
    return 1;
}
