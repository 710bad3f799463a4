// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsValues.h"
#include "LogCapture.h"
#include "StoredSettings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>

namespace {

// Stores raw INI text through the fixture's write() and reads it back with the settings_values
// helpers. Text that is not a whole number gives the default, while a number outside the limits
// moves to the nearer one: -5 becomes 200, and 99999999999999 becomes 20000 although it does not
// fit in 32 bits.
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
    // QSettings hands back a value with commas as a string list and one without as a plain string,
    // so One=3 covers the second form.
    QSettings &s = write("[General]\nV=1.5, x, 0.5, nan, inf, 2\nOne=3\n");
    EXPECT_EQ(settings_values::numberList(s, QStringLiteral("V"), 1.0), (QList<double>{1.5, 2.0}));
    EXPECT_EQ(settings_values::numberList(s, QStringLiteral("One"), 1.0), (QList<double>{3.0}));
    EXPECT_TRUE(settings_values::numberList(s, QStringLiteral("Missing"), 1.0).isEmpty());
}

} // namespace
