// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A real INI file holding `text`, read back through QSettings.
class StoredSettings : public ::testing::Test {
protected:
    // The returned reference lasts until the next call, which replaces the QSettings object.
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
    // Declared after `dir` and so destroyed before it: QSettings writes back unsaved changes on
    // destruction, while the folder still exists.
    std::unique_ptr<QSettings> settings;
};
