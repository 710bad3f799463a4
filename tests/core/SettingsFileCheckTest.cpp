#include "core/settings/SettingsFileCheck.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

TEST(SettingsFileCheck, NamesTheFirstTypeThisProgramNeverStores) {
    struct Case {
        const char *why;
        QByteArray text;
        QString type;
    };
    // QSettings writes a colour as type 67 ("\x43"); 71 ("G") is QPolygon.
    const Case cases[] = {
        {"plain values", "[General]\nWindowWidth=800\nbands=a;1;2, b;3;4\n", ""},
        {"a colour as QSettings writes it",
         "[General]\nMarker1Color=@Variant("
         "\\0\\0\\0\\x43\\x1\\xff\\xff\\xff\\xff\\0\\0\\0\\0\\0\\0)\n",
         ""},
        {"a float", "[General]\nf=@Variant(\\0\\0\\0\\x87?\\xc0\\0\\0)\n", ""},
        {"a polygon", "[General]\nk=@Variant(\\0\\0\\0G\\xff\\xff\\xff\\xff)\n", "QPolygon"},
        {"octal escapes", "[General]\nk=@Variant(\\0\\0\\0\\107)\n", "QPolygon"},
        {"the at sign escaped", "[General]\nk=\\x40Variant(\\0\\0\\0G)\n", "QPolygon"},
        {"in quotes", "[General]\nk=\"@Variant(\\0\\0\\0G)\"\n", "QPolygon"},
        {"quotes inside the marker", "[General]\nk=\"@Var\"iant(\\0\\0\\0G)\n", "QPolygon"},
        {"a list element", "[General]\nk=1, @Variant(\\0\\0\\0G)\n", "QPolygon"},
        {"an image", "[x]\na=@Variant(\\0\\0\\0\\x46)\n", "QImage"},
        // What follows the marker is read as the type, up to the value's end or not.
        {"an unknown type", "[General]\nk=@Variant(\\0\\0)\n", "unknown type 10506"},
        {"too short to name a type", "[General]\nk=@Variant(\\0\\0", ""},
        {"a backslash and nothing after it", "[General]\nk=\\", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(settings_file::foreign_variant_type(c.text), c.type);
    }
}

TEST(SettingsFileCheck, AnUnsafeFileIsMovedAsideAndKept) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Vantrel.ini");
    const QByteArray unsafe = "[General]\nk=@Variant(\\0\\0\\0G\\xff\\xff\\xff\\xff)\n";
    const auto write = [&path](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };

    write(unsafe);
    LogCapture log;
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), path + QStringLiteral(".unsafe"));
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(path + QStringLiteral(".unsafe"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), unsafe);
    EXPECT_TRUE(log.contains(QStringLiteral("holds a stored QPolygon value")));

    // A second one does not replace the first.
    write(unsafe);
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), path + QStringLiteral(".unsafe-2"));

    write("[General]\nWindowWidth=800\n");
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), QString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(settings_file::set_aside_if_unsafe(dir.path() + QStringLiteral("/missing.ini")),
              QString());
    EXPECT_EQ(settings_file::set_aside_if_unsafe(dir.path()), QString());
}
