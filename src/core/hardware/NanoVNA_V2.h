// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/VNA.h"

#include <complex>
#include <optional>
#include <vector>

// Driver of V2-class analysers, which speak a binary register protocol instead of the text
// shell. A segment is measured at once: only the sweep registers that changed are written, the
// FIFO cleared and the whole sweep read in one FIFO command, with a wait that follows the
// records still arriving; the records become numbers without any text in between.
class NanoVNA_V2 : public VNA {
public:
    // The boards' caps on points per sweep: those with electronic calibration, and the Plus4.
    static constexpr int MaxSegmentPoints = 1024;
    static constexpr int Plus4SegmentPoints = 65536;
    // The slowest a point comes: the first pass after a range change (about 45 points/s).
    static constexpr double WorstSecondsPerPoint = 1.0 / 40.0;
    // How long past one point's worst time a record may be late before the read gives up.
    static constexpr double AnswerMarginSeconds = 2.0;
    // How long identification waits for the answer to the indication.
    static constexpr double IndicateWaitSeconds = 0.5;
    // The largest screen accepted from the device.
    static constexpr int MaxScreenWidth = 800;
    static constexpr int MaxScreenHeight = 480;

    // What identification found about the board.
    struct Board {
        int revision = -1;
        QString name; // "V2_2 (S-A-A-2)", "V2 Plus4", ...
        int maxPoints = MaxSegmentPoints;
        int64_t minHz = 50000;
        int64_t maxHz = 3000000000;
    };
    // How the device answered its identity registers.
    enum class Identity { Measuring, Bootloader, NotV2, Silent };

    NanoVNA_V2(SerialLink &link);

    // True when the device on the open port answers the indication as a V2-class device.
    static bool answersIndicate(SerialLink &link);
    // The board of a hardware revision (register 0xf2).
    static Board boardOf(int revision);
    // The 12 bytes of the unique ID as its serial number: 24 hexadecimal digits.
    static QString serialText(const QByteArray &id);
    // The image of a screen of RGB565 pixels, little-endian, row by row; null when `raw` is
    // short.
    static ScreenPicture imageFromRgb565(const QByteArray &raw, int width, int height);

    int variant = 0;
    int protocol = 0;
    int hardwareRevision = 0;
    int firmwareMajor = 0;
    int firmwareMinor = 0;
    Identity identity = Identity::Silent;
    Board board;
    QString serialNumber;

    bool isValid() const override { return identity == Identity::Measuring; }
    int maxSegmentPoints() const override { return board.maxPoints; }
    QStringList readFeatures() override { return {}; }
    // The identity the registers gave at identification, as lines of text for the log and the
    // device window.
    QString readFirmware() override;
    QString readFromCommand(const QString &command) override;
    // The board applies its own electronic correction and reports no calibration state.
    QString getCalibration() override;
    // 101 frequencies across the range the device sweeps now, from its registers.
    QStringList readFrequencies() override;
    // No text replies on this protocol.
    QStringList readValues11() override { return {}; }
    QStringList readValues21() override { return {}; }
    QStringList readValues(const QString &) override { return {}; }
    void writeSerial(const QString &command) override;
    void flushSerialBuffers() override;
    void setSweep(int64_t, int64_t) override {}
    // One segment from its records: a damaged answer is read once more; damaged again, the
    // reading says so (Damaged, final); silence or a lost line is NoReply.
    SegmentReading readSegment(int64_t startHz, int64_t stopHz, int points) override;
    // The device keeps its USB sweep until the connection ends (leave()).
    void resetSweep(int64_t, int64_t) override {}
    ScreenPicture getScreenshot() override { return captureScreen(nullptr); }
    ScreenPicture captureScreen(bool *damaged) override;
    // Writes 0x26 = 2: the board leaves USB mode for its own screen and sweep.
    void leave() override;

    // The device's own averaging (register 0x40, 1 to 255) and output power (0x42, 0 to 3),
    // written before the next segment; averaging 0 and power -1 keep what the device has.
    static constexpr int MaxDeviceAveraging = 255;
    static constexpr int MaxOutputPower = 3;
    void setDeviceAveraging(int count);
    void setOutputPower(int level);
    int deviceAveraging() const { return deviceAveraging_; }
    int outputPower() const { return outputPower_; }

    // The bounded wait beyond a point's worst time, in seconds (tests lower it).
    double answerMargin() const { return answerMarginSeconds_; }
    void setAnswerMargin(double seconds) { answerMarginSeconds_ = seconds; }

private:
    // The sweep registers as last written, so a segment writes only what changes.
    struct Written {
        std::optional<uint64_t> startHz, stepHz, points, repeats;
        int averaging = 0, power = -1;
    };

    // One try at the segment: the writes it needs, the FIFO cleared, the whole sweep read.
    // NoReply or Damaged (with the reason) when it could not be had.
    SegmentReading measureOnce(int64_t startHz, int64_t stepHz, int points);
    QByteArray sweepWrites(int64_t startHz, int64_t stepHz, int points);
    // Remembers the registers a whole-sweep command has just set.
    void noteSweepWritten(int64_t startHz, int64_t stepHz, int points);
    // Writes `command` and reads `answerBytes`, under serialLock; empty with `error` set on a
    // failure or a short answer.
    QByteArray transact(const QByteArray &command, int answerBytes, double seconds, QString *error);
    void readIdentity();
    double quietSeconds() const;

    double answerMarginSeconds_ = AnswerMarginSeconds;
    std::atomic<int> deviceAveraging_{0}, outputPower_{-1};
    Written written_; // under serialLock
};
