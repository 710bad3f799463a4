// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QSettings>
#include <QTemporaryDir>

// For GUI tests (header only, so the core tests need no QtWidgets): one QApplication per test
// process, with the settings store in a temporary folder of this process alone.
inline QApplication &guiTestApp() {
    static QTemporaryDir configDir;
    static QApplication *app = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configDir.path()));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "vantrel-test";
        static char *argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The band store, emptied: the next band list starts with the default bands.
inline void clearBandsSettings() {
    guiTestApp();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Bands"));
    s.clear();
    s.sync();
}

// The main window's settings store and the band store, emptied (call before constructing a
// window): a first start.
inline void clearVantrelSettings() {
    guiTestApp();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    s.clear();
    s.sync();
    clearBandsSettings();
}

// Writes settings keys of the main window before it is constructed.
inline void writeVantrelSetting(const QString &key, const QVariant &value) {
    guiTestApp();
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantrel"),
                QStringLiteral("Vantrel"));
    s.setValue(key, value);
    s.sync();
}
