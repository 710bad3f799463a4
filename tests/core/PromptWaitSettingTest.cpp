// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/hardware/VNA.h"
#include "core/link/Connection.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The wait for owed prompts comes from the settings store in whole seconds within 1 to 120;
// nonsense gives the default.
TEST(PromptWaitSetting, ReadFromTheSettingsStore) {
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    // Before anything in this process opens a settings store.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    struct Case {
        const char *text; // written as the INI value; null: no key at all
        double seconds;
    };
    const Case cases[] = {
        {nullptr, VNA::PromptWaitSeconds},
        {"40", 40.0},
        {"2.4", 2.0},
        {"0", VNA::PromptWaitSeconds},
        {"-3", VNA::PromptWaitSeconds},
        {"nan", VNA::PromptWaitSeconds},
        {"slow", VNA::PromptWaitSeconds},
        // Outside the field's 1 to 120 s: clamped, as the field shows it.
        {"0.3", 1.0},
        {"120", 120.0},
        {"200", 120.0},
        {"1e9", 120.0},
        {"1e300", 120.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(none)");
        {
            QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                               QStringLiteral("Vantrel"), QStringLiteral("Vantrel"));
            if (c.text)
                settings.setValue(QStringLiteral("SerialPromptWait"), QString::fromLatin1(c.text));
            else
                settings.remove(QStringLiteral("SerialPromptWait"));
            settings.sync();
            ASSERT_TRUE(settings.fileName().startsWith(config.path()));
        }
        EXPECT_DOUBLE_EQ(prompt_wait_setting(), c.seconds);
    }
}
