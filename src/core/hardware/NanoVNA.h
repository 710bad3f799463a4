#pragma once

#include "core/hardware/VNA.h"

// Driver of the generic NanoVNA. At construction it reads the firmware version and the command
// list, and picks how ranges are set: "scan" from firmware 0.2.0 on, "sweep" plus a 1 s settle
// on older firmware and on the "extended with scan" builds.
class NanoVNA : public VNA {
public:
    static constexpr int ScreenWidth = 320;
    static constexpr int ScreenHeight = 240;
    static constexpr int ScreenBytes = ScreenWidth * ScreenHeight * 2;

    NanoVNA(SerialLink &link);

    bool useScan = false;

    bool isValid() const override { return true; }
    // The second line of the "version" reply; empty when it cannot be read.
    QString readVersion();
    QString getCalibration() override;
    QImage getScreenshot() override;
    QImage captureScreen(bool *damaged) override;
    QStringList readFrequencies() override;
    QStringList readValues11() override;
    QStringList readValues21() override;
    void setSweep(int64_t startHz, int64_t stopHz) override;
    void resetSweep(int64_t startHz, int64_t stopHz) override;

    // A 320 x 240 ARGB32 image from big-endian RGB565 pixels; null when `raw` is too short.
    static QImage imageFromRgb565(const QByteArray &raw);

protected:
    // Seconds "sweep" needs to settle before the new range can be read.
    double sweepSettleSeconds = 1.0;

private:
    // Seconds the prompt may take to follow the picture.
    static constexpr double PromptAfterScreenSeconds = 0.5;
    // After a whole picture: true when the prompt (or nothing) follows; else `failure` says so.
    bool promptFollows(QString &failure);
    // The second line of a "version" or "cal" reply; `ok` false when there is none.
    QString secondLineOf(const QString &command, const QString &failureMessage, bool *ok);
};
