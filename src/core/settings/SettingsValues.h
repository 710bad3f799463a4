// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QSettings>
#include <QString>

// Readers of stored settings that a user (or a broken file) may have filled with nonsense: each
// falls back to the default, or holds the value to its range, with a WARNING naming the key.
namespace settings_values {

// A whole number in [min, max]; a stored text that is no number gives the default.
int boundedInt(const QSettings &settings, const QString &key, int defaultValue, int min, int max);
// A list of finite numbers of at least `min`; entries that are not are dropped. A single stored
// number counts as a one-entry list.
QList<double> numberList(const QSettings &settings, const QString &key, double min);

} // namespace settings_values
