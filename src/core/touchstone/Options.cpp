/*
 * Checks and holds the settings that tell the Touchstone reader how to scale and interpret its
 * values. The constructor and parse share the same is... tests, which compare against lower-case
 * text, so both lower their input first. The constructor throws on a bad field, whereas parse
 * fills a separate object and assigns it to this one only after the last token has passed. The
 * reader then takes the frequency multiplier from factor.
 */
#include "touchstone/Options.h"

#include "app/Logging.h"
#include "files/InputFile.h"
#include "touchstone/NumberText.h"

#include <QStringList>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

const vlog::Logger logger("Vantrel.Touchstone");

// Reads the resistance token: a whole number, or a decimal number truncated toward zero with a
// warning. False when it is neither or does not fit.
bool parseResistance(const QString &token, int *out) {
    const std::string text = token.toStdString();
    // Tried first so that a plain "50" passes without a warning.
    if (touchstone_text::parse_int(text, out))
        return true;
    double value = 0;
    // parse_double accepts "inf" and "nan", which have no integer value, hence the extra test.
    if (!touchstone_text::parse_double(text, &value) || !std::isfinite(value))
        return false;
    // "50.7" becomes 50 and "0.5" becomes 0, which parse then refuses. The range is tested before
    // the cast because converting a double that does not fit an int is undefined.
    const double truncated = std::trunc(value);
    if (truncated < -2147483648.0 || truncated > 2147483647.0)
        return false;
    logger.warning(QStringLiteral("Non integer resistance value: %1").arg(files::quote(token)));
    *out = int(truncated);
    return true;
}

} // namespace

Options::Options(const QString &unit_, const QString &parameter_, const QString &format_,
                 int resistance_)
    : unit(unit_.toLower()), parameter(parameter_.toLower()), format(format_.toLower()),
      resistance(resistance_) {
    // The tests use the lowered members, while the messages quote the text as it was passed in.
    if (!isUnit(unit))
        throw std::invalid_argument("Illegal frequency unit: " + unit_.toStdString());
    if (!isParameter(parameter))
        throw std::invalid_argument("Illegal parameter: " + parameter_.toStdString());
    if (!isFormat(format))
        throw std::invalid_argument("Illegal format: " + format_.toStdString());
    if (resistance <= 0)
        throw std::invalid_argument("Illegal resistance: " + std::to_string(resistance_));
}

bool Options::isUnit(const QString &text) {
    return text == QLatin1String("ghz") || text == QLatin1String("mhz") ||
           text == QLatin1String("khz") || text == QLatin1String("hz");
}

bool Options::isParameter(const QString &text) {
    // The empty test is needed because contains() is true for an empty string. The match is by
    // substring, so letters out of sequence, such as "ys", are refused.
    return !text.isEmpty() && QStringLiteral("syzgh").contains(text);
}

bool Options::isFormat(const QString &text) {
    return text == QLatin1String("ma") || text == QLatin1String("db") ||
           text == QLatin1String("ri");
}

bool Options::parse(const QString &line, QString *failure) {
    auto fail = [&](const QString &reason) {
        if (failure)
            *failure = reason + files::quote(line);
        return false;
    };
    if (!line.startsWith(QLatin1Char('#')))
        return fail(QStringLiteral("Not an option line: "));

    // Simplifying turns tabs and runs of blanks into single spaces, and "#GHz" reads the same as
    // "# GHz". A bare "#" gives no tokens and so leaves all defaults.
    const QStringList tokens =
        line.mid(1).toLower().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Each option line starts from the defaults, also the second of two texts read into one
    // Touchstone.
    Options next;
    // Tokens may come in any order, but each kind only once: in "# GHz MHz" the second unit
    // matches no remaining branch and the line is refused.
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
            // The bound is tested before ++i steps onto the value, which also keeps the loop from
            // reading that value as an option. In "# MHz S RI R 75", "r" is token 3 and 75 is
            // token 4.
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
    // Upper case is for output only; parse lowers the text again when reading it back.
    return QStringLiteral("# %1 %2 %3 r %4")
        .arg(unit, parameter, format, QString::number(resistance))
        .toUpper();
}

int64_t Options::factor() const {
    if (unit == QLatin1String("ghz"))
        return 1000000000;
    if (unit == QLatin1String("mhz"))
        return 1000000;
    if (unit == QLatin1String("khz"))
        return 1000;
    // Reached for "hz", and also for any other text assigned directly to the public `unit`.
    return 1;
}
