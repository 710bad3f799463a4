// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsFileCheck.h"
#include "LogCapture.h"
#include "core/settings/BandsModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <string>

#include <sys/stat.h>

// Checks the screening of settings files before QSettings reads them. The raw text is searched for
// stored variants of types the program does not store, and a file holding one is renamed and kept.
// Choosing the store path also follows a link only to a regular file. The tests use real files,
// links and a FIFO in temporary folders, and capture the log to count warnings.
TEST(SettingsFileCheck, NamesTheFirstTypeThisProgramNeverStores) {
    struct Case {
        const char *why;
        // Raw file bytes, with the backslash escapes still as text. The check has to undo them as
        // QSettings would, or an escaped marker would slip past.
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
        // The type is the four bytes after the marker, highest first. In the unknown type case
        // these are 0, 0, ")" and the line end, so 0x290A, which is 10506. With fewer than four
        // bytes there is no type to name.
        EXPECT_EQ(settings_file::foreign_variant_type(c.text), c.type);
    }
}

TEST(SettingsFileCheck, AnUnsafeFileIsMovedAsideAndKept) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Vantrel.ini");
    const QByteArray unsafe = "[General]\nk=@Variant(\\0\\0\\0G\\xff\\xff\\xff\\xff)\n";
    // The file is closed when the lambda returns, so the text is on disk before the check opens
    // it. A failed ASSERT leaves only the lambda, not the test.
    const auto write = [&path](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    };

    write(unsafe);
    LogCapture log;
    // The result is the new name of the file, and an empty string means that nothing was moved.
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), path + QStringLiteral(".unsafe"));
    EXPECT_FALSE(QFile::exists(path));
    QFile kept(path + QStringLiteral(".unsafe"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The file is kept byte for byte, so the user's other settings can still be recovered from it.
    EXPECT_EQ(kept.readAll(), unsafe);
    EXPECT_TRUE(log.contains(QStringLiteral("holds a stored QPolygon value")));

    // A second one does not replace the first.
    write(unsafe);
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), path + QStringLiteral(".unsafe-2"));

    write("[General]\nWindowWidth=800\n");
    // Plain settings, a missing file and a folder all give an empty result, and the plain file
    // stays where it is.
    EXPECT_EQ(settings_file::set_aside_if_unsafe(path), QString());
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(settings_file::set_aside_if_unsafe(dir.path() + QStringLiteral("/missing.ini")),
              QString());
    EXPECT_EQ(settings_file::set_aside_if_unsafe(dir.path()), QString());
}

// A settings store that is a link: followed to a regular file (settings kept in managed
// dotfiles), refused with one warning when it leads anywhere else, and then never read nor
// written, so the node behind it stays what it was.
TEST(SettingsFileCheck, AStoreBehindALinkIsFollowedOnlyToARegularFile) {
    // The links and their targets live in separate folders, so a changed target cannot be mistaken
    // for a new file in the settings folder.
    QTemporaryDir config, elsewhere;
    // Must come before the first store path is asked for, so that the links made under this folder
    // are the ones found.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    ASSERT_TRUE(QDir().mkpath(config.filePath(QStringLiteral("Vantrel"))));
    const QString regular = elsewhere.filePath(QStringLiteral("dotfiles-Vantrel.ini"));
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nFontSize=9\n");
    file.close();
    const QString fifo = elsewhere.filePath(QStringLiteral("fifo"));
    // Opening a FIFO normally waits for the other end, so a program that read or wrote it as
    // settings could hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char *name;
        QString target; // what the link leads to; empty: no link, no file
        bool followed;
    };
    const Case cases[] = {
        {"no file yet", QString(), true},
        {"a regular file", regular, true},
        {"a FIFO", fifo, false},
        {"a folder", elsewhere.path(), false},
        {"nothing", elsewhere.filePath(QStringLiteral("gone.ini")), false},
    };
    int app = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own application name, and so its own link and its own first request
        // for a path.
        const QString application = QStringLiteral("Store%1").arg(++app);
        const QString own = config.filePath(QStringLiteral("Vantrel/%1.ini").arg(application));
        if (!c.target.isEmpty()) {
            ASSERT_TRUE(QFile::link(c.target, own));
        }
        LogCapture log;
        const QString path = settings_file::store_path(application);
        // A followed link gives back the link's own path, not its target. A refused one gives some
        // other path, which can still be handed to QSettings below.
        EXPECT_EQ(path == own, c.followed) << path.toStdString();
        EXPECT_EQ(log.messages().filter(QStringLiteral("WARNING")).size(), c.followed ? 0 : 1)
            << log.messages().join('\n').toStdString();
        // Asked again, it says nothing more.
        EXPECT_EQ(settings_file::store_path(application), path);
        EXPECT_EQ(log.messages().filter(QStringLiteral("WARNING")).size(), c.followed ? 0 : 1);
        {
            // Reads and writes through whatever path came back, also in the refused cases, to
            // prove that the write does not reach the target. The inner scope ends the QSettings
            // object before the disk is examined.
            QSettings settings(path, QSettings::IniFormat);
            if (c.target == regular) {
                EXPECT_EQ(settings.value(QStringLiteral("FontSize")).toInt(), 9);
            }
            settings.setValue(QStringLiteral("FontSize"), 12);
            settings.sync();
        }
        if (!c.target.isEmpty()) {
            // Saving by replacing the file would turn the link into a regular file and cut it off
            // from its target, so both the link and where it leads are checked.
            EXPECT_TRUE(QFileInfo(own).isSymLink());
            EXPECT_EQ(QFileInfo(own).symLinkTarget(), QFileInfo(c.target).absoluteFilePath());
        }
        if (c.target == regular) {
            // A new QSettings on the target itself shows that the 12 went through the link.
            EXPECT_EQ(QSettings(regular, QSettings::IniFormat).value("FontSize").toInt(), 12);
        }
        if (c.target == fifo) {
            // The word struct is needed because the function stat has the same name.
            struct stat st {};
            ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        }
        // Comparing as std::string compares the text; two char pointers would compare addresses.
        if (c.name == std::string("nothing")) {
            // Writing through a dangling link would create its target, so the target must still be
            // absent.
            EXPECT_FALSE(QFile::exists(c.target));
        }
    }

    // The band list saved through a link to the FIFO leaves the FIFO as it was.
    const QString bands = config.filePath(QStringLiteral("Vantrel/Bands.ini"));
    ASSERT_TRUE(QFile::link(fifo, bands));
    {
        // Capturing starts before the model exists, so the single warning expected covers its
        // construction and the save together.
        LogCapture log;
        BandsModel model;
        model.saveSettings();
        EXPECT_EQ(log.messages().filter(QStringLiteral("WARNING")).size(), 1);
    }
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(QFileInfo(bands).isSymLink());
}
