// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsValues.h"

#include "core/log/Logging.h"

#include <QStringList>

#include <cmath>

namespace {
// Reads whole numbers and number lists from a QSettings store and replaces bad content with
// something usable. A missing key is silent, while a bad entry logs a warning through this logger.
// The store itself is not changed, so the same bad text warns again on the next read.
const vlog::Logger logger("Vantrel.Settings");

} // namespace

namespace settings_values {

int boundedInt(const QSettings &settings, const QString &key, int defaultValue, int min, int max) {
    if (!settings.contains(key))
        return defaultValue;
    const QString text = settings.value(key).toString().trimmed();
    bool ok = false;
    // Parsed as 64 bits so that 3000000000 still counts as a number and is held to max; a text
    // beyond 64 bits fails here and gives the default.
    const qlonglong value = text.toLongLong(&ok);
    if (!ok) {
        logger.warning(QStringLiteral("Setting %1 is not a whole number (\"%2\"): using %3")
                           .arg(key, text)
                           .arg(defaultValue));
        return defaultValue;
    }
    if (value < min || value > max) {
        const int held = int(value < min ? min : max);
        logger.warning(QStringLiteral("Setting %1 = %2 is outside %3 to %4: using %5")
                           .arg(key)
                           .arg(value)
                           .arg(min)
                           .arg(max)
                           .arg(held));
        return held;
    }
    return int(value);
}

QList<double> numberList(const QSettings &settings, const QString &key, double min) {
    QList<double> values;
    if (!settings.contains(key))
        return values;
    const QStringList texts = settings.value(key).toStringList();
    for (const QString &text : texts) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (ok && std::isfinite(v) && v >= min)
            values << v;
        else
            logger.warning(QStringLiteral("Setting %1: dropping \"%2\"").arg(key, text));
    }
    return values;
}

} // namespace settings_values
