// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/VNA.h"

#include <atomic>

// Driver of the generic NanoVNA. At construction it reads the firmware version and the command
// list and identifies the firmware line and board (BoardIdentity). Firmware whose "scan" takes
// an output mask answers a segment in one exchange (text, or binary where "scan_bin" exists,
// with the raw bit wherever it exists); older firmware sets the range with "scan" (from 0.2.0)
// or "sweep" plus a 1 s settle (older, and the "extended with scan" builds) and reads
// "frequencies", "data 0" and "data 1".
class NanoVNA : public VNA {
public:
    static constexpr int ScreenWidth = 320;
    static constexpr int ScreenHeight = 240;
    static constexpr int ScreenBytes = ScreenWidth * ScreenHeight * 2;
    // How long a capture may fall silent before it is given up.
    static constexpr double CaptureSilenceSeconds = 2.0;

    // `info` is the "info" reply identification read (getVNA reads it before building the
    // driver); without it the driver reads its own.
    NanoVNA(SerialLink &link, const QString &info = QString());

    bool useScan = false;

    bool isValid() const override { return true; }
    int maxSegmentPoints() const override;
    // The second line of the "version" reply; empty when it cannot be read.
    QString readVersion();
    QString getCalibration() override;
    ScreenPicture getScreenshot() override;
    ScreenPicture captureScreen(bool *damaged) override;
    QStringList readFrequencies() override;
    QStringList readValues11() override;
    QStringList readValues21() override;
    void setSweep(int64_t startHz, int64_t stopHz) override;
    void resetSweep(int64_t startHz, int64_t stopHz) override;
    SegmentReading readSegment(int64_t startHz, int64_t stopHz, int points) override;

    // The IF bandwidth the device measures at, in Hz; 0 when it has no such setting.
    int bandwidthHz() const { return bandwidthHz_; }
    // Sets the nearest IF bandwidth the board offers; false with `error` set when the device
    // has none or refused.
    bool setBandwidth(int hz, QString *error);
    // Sets the output power 0 to 3, or 255 for automatic.
    bool setPower(int level, QString *error);
    static constexpr int AutomaticPower = 255;
    // True when the device applies its own calibration to what the old path reads (no raw bit
    // to switch it off): its correction lies under the program's.
    bool deviceCorrectionUnder() const { return deviceCorrectionUnder_; }
    // Seconds a scan of `points` points measures at the current IF bandwidth.
    double measuringSeconds(int points) const;

    // A picture from big-endian RGB565 pixels; null when `raw` is too short.
    static ScreenPicture imageFromRgb565(const QByteArray &raw, int width = ScreenWidth,
                                         int height = ScreenHeight);

protected:
    // Seconds "sweep" needs to settle before the new range can be read.
    double sweepSettleSeconds = 1.0;

private:
    // Seconds the prompt may take to follow the picture.
    static constexpr double PromptAfterScreenSeconds = 0.5;
    // Why a capture brought no picture; `junk` when what came instead was something else.
    struct CaptureFailure {
        QString reason;
        bool junk = false;
    };
    // True when the echo of the capture command came; else `failure` says what did.
    bool captureEchoed(const QByteArray &command, CaptureFailure &failure);
    // The picture's bytes into `raw` and the prompt after them; `failure` when not all came.
    void readCapture(const QSize &screen, bool compressed, QByteArray &raw,
                     CaptureFailure &failure);
    // The compressed picture's bytes into `raw`, no more; true when the whole picture came.
    bool readCompressedCapture(const QSize &screen, QByteArray &raw, CaptureFailure &failure);
    // After a whole picture: true when the prompt (or nothing) follows; else `failure` says so.
    bool promptFollows(QString &failure);
    // The second line of a "version" or "cal" reply; `ok` false when there is none.
    QString secondLineOf(const QString &command, const QString &failureMessage, bool *ok);
    // What the connected firmware offers beyond the oldest shell.
    void identify(const QString &info, const QString &help);
    SegmentReading readTextScan(int64_t startHz, int64_t stopHz, int points);
    SegmentReading readBinaryScan(int64_t startHz, int64_t stopHz, int points);
    // Reads until `total` bytes are in `received` or the line is silent for `silence` seconds
    // (`firstWait` before the first byte); false on silence.
    bool readBytes(QByteArray &received, int total, double firstWait, double silence);
    // Throws away what arrives until the line is quiet, after a damaged reply.
    void settleLine();

    std::atomic<int> bandwidthHz_{0};
    bool deviceCorrectionUnder_ = false;
};
