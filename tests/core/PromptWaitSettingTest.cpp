#include "core/hardware/VNA.h"
#include "core/link/Connection.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The wait for owed prompts comes from the settings store; nonsense gives the default.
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
        {nullptr, VNA::PromptWaitSeconds}, {"40", 40.0},  {"2.5", 2.5},
        {"0", VNA::PromptWaitSeconds},     {"-3", VNA::PromptWaitSeconds},
        {"nan", VNA::PromptWaitSeconds},   {"slow", VNA::PromptWaitSeconds},
        {"1e9", VNA::PromptWaitSeconds},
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
