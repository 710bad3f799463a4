// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QSettings>
#include <QString>

// The colour reader of core's settings_values, here because a stored colour needs Qt's GUI
// library to be read back.
namespace settings_values {

// A colour; a stored text that names no colour gives the default.
QColor color(const QSettings &settings, const QString &key, const QColor &defaultValue);

} // namespace settings_values
