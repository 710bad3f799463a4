// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/windows/ColorSetting.h"

#include "core/log/Logging.h"

#include <QDataStream>

namespace {
const vlog::Logger logger("Vantrel.Vantrel");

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

} // namespace settings_values
