// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsValues.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A real INI file holding `text`, read back through QSettings.
class StoredSettings : public ::testing::Test {
protected:
    QSettings &write(const QByteArray &text) {
        const QString path = dir.path() + QStringLiteral("/Vantrel.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        return *settings;
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
};

TEST_F(StoredSettings, BoundedIntFallsBackOrHoldsToRange) {
    struct Case {
        QByteArray stored;
        int expected;
    };
    const Case cases[] = {
        {"", 1350},
        {"WindowWidth=800", 800},
        {"WindowWidth= 800 ", 800},
        {"WindowWidth=wide", 1350},
        {"WindowWidth=-5", 200},
        {"WindowWidth=99999999999999", 20000},
        {"WindowWidth=1e3", 1350},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        QSettings &s = write("[General]\n" + c.stored + "\n");
        EXPECT_EQ(settings_values::boundedInt(s, QStringLiteral("WindowWidth"), 1350, 200, 20000),
                  c.expected);
    }
}

TEST_F(StoredSettings, NumberListDropsWhatIsNotANumberInRange) {
    QSettings &s = write("[General]\nV=1.5, x, 0.5, nan, inf, 2\nOne=3\n");
    EXPECT_EQ(settings_values::numberList(s, QStringLiteral("V"), 1.0), (QList<double>{1.5, 2.0}));
    EXPECT_EQ(settings_values::numberList(s, QStringLiteral("One"), 1.0), (QList<double>{3.0}));
    EXPECT_TRUE(settings_values::numberList(s, QStringLiteral("Missing"), 1.0).isEmpty());
}

} // namespace
