// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsValues.h"

#include "core/log/Logging.h"

#include <QDataStream>
#include <QStringList>

#include <cmath>

namespace {
const vlog::Logger logger("Vantrel.Settings");

// A colour stored as "@Variant(...)" is rebuilt from whatever bytes the file holds, its kind
// included. One of a kind Qt does not know must not be used, not even copied: QColor
// copies its kind as an enum. The kind is read back from the variant's own serialisation
// (type, null flag, then the colour, kind first), which never copies the colour here.
bool storedColourUsable(const QVariant &stored) {
    if (stored.userType() != QMetaType::QColor)
        return true;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << stored;
    if (bytes.size() < 6)
        return false;
    const auto kind = qint8(bytes.at(5));
    return kind >= qint8(QColor::Invalid) && kind <= qint8(QColor::ExtendedRgb);
}
} // namespace

namespace settings_values {

int boundedInt(const QSettings &settings, const QString &key, int defaultValue, int min, int max) {
    if (!settings.contains(key))
        return defaultValue;
    const QString text = settings.value(key).toString().trimmed();
    bool ok = false;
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

QColor color(const QSettings &settings, const QString &key, const QColor &defaultValue) {
    if (!settings.contains(key))
        return defaultValue;
    const QVariant stored = settings.value(key);
    if (storedColourUsable(stored)) {
        const QColor c = stored.value<QColor>();
        if (c.isValid())
            return c;
    }
    logger.warning(QStringLiteral("Setting %1 is not a colour (\"%2\"): using the default")
                       .arg(key, stored.toString()));
    return defaultValue;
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
