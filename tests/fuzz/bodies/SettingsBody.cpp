// SPDX-License-Identifier: GPL-3.0-or-later
// The settings files as a user (or a broken disk) may leave them: the bytes become both
// Vantrel/Vantrel.ini and Vantrel/Bands.ini in a private XDG_CONFIG_HOME, and everything the
// program reads from them at start is read through real QSettings objects with the program's own
// readers. Values must come out in range; every stored value must convert without failing.
#include "FuzzTargets.h"

#include "core/link/Connection.h"
#include "core/settings/BandsModel.h"
#include "core/settings/SettingsFileCheck.h"
#include "core/settings/SettingsValues.h"
#include "gui/windows/ColorSetting.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <type_traits>

namespace {

QString configDir() {
    static const QString dir = [] {
        const QString base = QString::fromStdString(fuzz_scratch_dir());
        // Must be set before the first QSettings fixes the user paths.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(base));
        return base + QStringLiteral("/Vantrel");
    }();
    return dir;
}

// A QColor stored by the program can need the GUI's variant handlers; the program always has
// its application object.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_settings";
    static char *argv[] = {name, nullptr};
    // Never destroyed: taking the platform down at exit is not what is tested here.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
}

// Writes the file with a modification time of its own: QSettings keeps a parsed file while its
// size and time are unchanged, and two inputs written within a millisecond can share both.
void writeFile(const QString &path, const uint8_t *data, size_t size) {
    static long long stamp = 1'000'000'000;
    QFile file(path);
    fuzz_check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
    fuzz_check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
               "cannot write the input");
    file.close();
    ++stamp;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    fuzz_check(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0,
               "cannot set the input's time");
}

// A colour handed out must be of a kind Qt knows. The kind is read as the plain number it is
// stored as, so a colour that breaks this is caught without an undefined enum load here.
void checkColour(const QColor &c) {
    static_assert(std::is_standard_layout_v<QColor>, "QColor's kind must come first");
    int kind = 0;
    std::memcpy(&kind, &c, sizeof kind);
    fuzz_check(kind >= int(QColor::Rgb) && kind <= int(QColor::ExtendedRgb),
               "a colour that is invalid or of an unknown kind");
}

} // namespace

int fuzz_settings(const uint8_t *data, size_t size) {
    fuzz_quiet();
    const QString dir = configDir();
    ensureApplication();
    static const bool made = QDir().mkpath(dir);
    fuzz_check(made, "cannot make the settings folder");
    writeFile(dir + QStringLiteral("/Vantrel.ini"), data, size);
    writeFile(dir + QStringLiteral("/Bands.ini"), data, size);

    // As the program starts: a file naming a type it never stores is moved aside first.
    for (const char *name : {"/Vantrel.ini", "/Bands.ini"}) {
        const QString path = dir + QLatin1String(name);
        const QString aside = settings_file::set_aside_if_unsafe(path);
        if (aside.isEmpty()) {
            fuzz_check(settings_file::foreign_variant_type(
                           QByteArray(reinterpret_cast<const char *>(data), int(size)))
                           .isEmpty(),
                       "a file naming a foreign type was left in place");
        } else {
            fuzz_check(!QFile::exists(path) && QFile::exists(aside),
                       "a file set aside is still in place");
            QFile::remove(aside);
        }
    }

    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                       QStringLiteral("Vantrel"));
    settings.setIniCodec("UTF-8");

    // The readers the main window and its settings windows use at start, with their ranges.
    for (const char *key :
         {"SweepColor", "SecondarySweepColor", "ReferenceColor", "SecondaryReferenceColor",
          "BackgroundColor", "ForegroundColor", "TextColor", "BandsColor", "VSWRColor"})
        checkColour(settings_values::color(settings, QLatin1String(key), QColor(Qt::black)));
    const int width =
        settings_values::boundedInt(settings, QStringLiteral("WindowWidth"), 1350, 200, 20000);
    const int height =
        settings_values::boundedInt(settings, QStringLiteral("WindowHeight"), 950, 200, 20000);
    fuzz_check(width >= 200 && width <= 20000 && height >= 200 && height <= 20000,
               "a window size out of range");
    const int markers =
        settings_values::boundedInt(settings, QStringLiteral("MarkerCount"), 3, 1, 64);
    fuzz_check(markers >= 1 && markers <= 64, "a marker count out of range");
    for (int i = 1; i <= markers; ++i) {
        checkColour(settings_values::color(settings, QStringLiteral("Marker%1Color").arg(i),
                                           QColor(Qt::darkGray)));
    }
    for (double v : settings_values::numberList(settings, QStringLiteral("VSWRMarkers"), 1.0))
        fuzz_check(std::isfinite(v) && v >= 1.0, "a VSWR marker out of range");

    const double wait = prompt_wait_setting();
    fuzz_check(wait > 0 && wait <= 86400, "a prompt wait out of range");

    BandsModel bands;
    for (const Band &band : bands.bands)
        for (int padding : {0, 10, 25, 100}) {
            const auto range = BandsModel::paddedRange(band, padding);
            if (padding == 0)
                fuzz_check(range.first == band.start && range.second == band.end,
                           "an unpadded band range differs from the band");
            else if (band.start >= 1 && band.start <= band.end)
                fuzz_check(range.first >= 1 && range.first <= band.start &&
                               range.second >= band.end,
                           "a padded band range does not hold the band");
        }

    // Every other value is read as the windows read theirs: plain conversions of whatever the
    // file holds, "@Variant(...)" values included.
    for (const QString &key : settings.allKeys()) {
        const QVariant v = settings.value(key);
        (void)v.toString();
        (void)v.toBool();
        (void)v.toStringList();
        (void)v.toDouble();
        (void)v.toInt();
        // Copying a QColor rebuilt from hostile bytes is itself undefined; only the reader
        // may look at it.
        checkColour(settings_values::color(settings, key, QColor(Qt::black)));
    }
    return 0;
}
