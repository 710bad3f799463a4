// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/VNA.h"

// The null driver used while no analyser is connected: no port, no exchanges, neutral results.
class InvalidVNA : public VNA {
public:
    InvalidVNA() { name = QStringLiteral("Invalid"); }

    QStringList readFrequencies() override { return {}; }
    QStringList readValues11() override { return {}; }
    QStringList readValues21() override { return {}; }
    void resetSweep(int64_t, int64_t) override {}
    bool isValid() const override { return false; }
    QString getCalibration() override { return QStringLiteral("Unknown"); }
    ScreenPicture getScreenshot() override { return {}; }
    void flushSerialBuffers() override {}
    QString readFirmware() override { return {}; }
    QStringList readValues(const QString &) override { return {}; }
    void writeSerial(const QString &) override {}
    void setSweep(int64_t, int64_t) override {}
};
