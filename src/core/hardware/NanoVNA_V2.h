#pragma once

#include "core/hardware/VNA.h"

#include <mutex>

// Driver of V2-class analysers, which speak a binary register protocol instead of the text
// shell. A range set by setSweep is measured at once (registers written, FIFO cleared, records
// read in chunks); the frequencies and values the sweep worker then asks for are that
// segment's, as the text shell's "frequencies", "data 0" and "data 1" would give them.
class NanoVNA_V2 : public VNA {
public:
    // The firmware's cap on points per sweep.
    static constexpr int MaxSegmentPoints = 1024;
    // The slowest rate the manual gives: 80 points per second below 140 MHz.
    static constexpr double SecondsPerPoint = 1.0 / 80.0;
    // How long past its expected measuring time an answer may be late.
    static constexpr double AnswerMarginSeconds = 2.0;
    // How long identification waits for the answer to the indication.
    static constexpr double IndicateWaitSeconds = 0.5;

    NanoVNA_V2(SerialLink &link);

    // True when the device on the open port answers the indication as a V2-class device.
    static bool answersIndicate(SerialLink &link);

    int variant = 0;
    int protocol = 0;
    int hardwareRevision = 0;

    bool isValid() const override { return true; }
    int maxSegmentPoints() const override { return MaxSegmentPoints; }
    QStringList readFeatures() override { return {}; }
    // The identity the registers give, as lines of text for the log and the device window.
    QString readFirmware() override;
    QString readFromCommand(const QString &command) override;
    QStringList readFrequencies() override;
    QStringList readValues11() override;
    QStringList readValues21() override;
    // "data 0" and "data 1": the S11 and S21 lines of the segment last measured.
    QStringList readValues(const QString &command) override;
    void writeSerial(const QString &command) override;
    void flushSerialBuffers() override;
    void setSweep(int64_t startHz, int64_t stopHz) override;
    // One segment measured at once from its records.
    SegmentReading readSegment(int64_t startHz, int64_t stopHz, int points) override;
    void resetSweep(int64_t startHz, int64_t stopHz) override;

    // The bounded wait beyond the expected measuring time, in seconds (tests lower it).
    double answerMargin() const { return answerMarginSeconds_; }
    void setAnswerMargin(double seconds) { answerMarginSeconds_ = seconds; }

private:
    enum class Measured { None, Ok, Failed };
    struct Segment {
        Measured state = Measured::None;
        QStringList frequencies, s11, s21;
    };

    // One try at the segment; false with `error` set when it is damaged or incomplete.
    bool measureOnce(int64_t startHz, int64_t stepHz, int points, SegmentReading &out,
                     QString *error);
    // The segment, read a second time when the first answer was damaged; NoReply when that
    // fails too.
    SegmentReading measure(int64_t startHz, int64_t stopHz, int points);
    // Writes `command` and reads `answerBytes`, under serialLock; empty with `error` set on a
    // failure or a short answer.
    QByteArray transact(const QByteArray &command, int answerBytes, double seconds, QString *error);
    int readByteRegister(uint8_t address, bool *ok);
    void readIdentity();
    // The frequencies the device sweeps now, from its registers.
    QStringList registerFrequencies();

    int firmwareMajor_ = 0, firmwareMinor_ = 0;
    double answerMarginSeconds_ = AnswerMarginSeconds;
    std::mutex segmentLock_; // the last segment, asked for from either thread
    Segment segment_;
};
