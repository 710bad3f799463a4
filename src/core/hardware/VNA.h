// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/hardware/Capabilities.h"
#include "core/hardware/ScreenPicture.h"
#include "core/hardware/SegmentReading.h"
#include "core/hardware/Version.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

class SerialPort;
struct SerialLink;

// Base of the analyser drivers: the command exchange over the analyser's text shell. Every
// exchange holds the app's serialLock from its first byte to its last, so the GUI thread and
// the sweep worker never interleave on the port. Failures are logged and give neutral results.
class VNA {
public:
    // An exchange that sees no prompt within this many seconds gives up; a real analyser's
    // slowest reply takes well under a second.
    static constexpr double ExchangeTimeoutSeconds = 3.0;
    // How long an exchange waits for the prompts still owed by earlier range commands: a scan
    // at a narrow IF bandwidth takes seconds.
    static constexpr double PromptWaitSeconds = 15.0;
    // A reply longer than this is not the analyser's (101 value lines take under 3 kB).
    static constexpr int MaxReplyBytes = 1 << 20;
    // The longest the flush before identifying an analyser waits for the line to fall quiet.
    static constexpr double FlushQuietSeconds = 2.0;

    VNA(SerialLink &link);
    virtual ~VNA() = default;
    VNA(const VNA &) = delete;
    VNA &operator=(const VNA &) = delete;

    // Asks the freshly opened analyser who it is and builds the matching driver.
    static std::shared_ptr<VNA> getVNA(SerialLink &link);

    QString name = QStringLiteral("VNA");
    // Written by the device settings (GUI thread), read by the sweep worker.
    std::atomic<bool> validateInput{true};
    QStringList features;
    // Why identification would not take the device on the port (a board in bootloader mode, a
    // device that is no analyser this program knows), for the user; empty for a usable driver.
    QString refusal;
    SerialLink *link = nullptr;
    SerialPort *serial = nullptr;
    Version version{QStringLiteral("0.0.0")};

    virtual QStringList readFeatures();
    virtual QStringList readFrequencies();
    virtual QStringList readValues11();
    virtual QStringList readValues21();
    virtual void resetSweep(int64_t startHz, int64_t stopHz);
    virtual bool isValid() const;
    virtual QStringList getFeatures() const;
    virtual QString getCalibration();
    // The analyser's screen, 320 x 240; a null image when it cannot be had.
    virtual ScreenPicture getScreenshot();
    // The screen as getScreenshot takes it; when it gives a null image, `damaged` says whether
    // bytes came that were not a screen (no echo of the command, something else where the
    // prompt belongs after the picture: a device that floods the line) rather than none.
    virtual ScreenPicture captureScreen(bool *damaged);
    virtual void flushSerialBuffers();
    // Hands the analyser back to its own screen and sweep before the port closes (a V2-class
    // board leaves its USB mode); bounded, takes serialLock, nothing on the text shell.
    virtual void leave() {}
    virtual QString readFirmware();
    virtual QString readFromCommand(const QString &command);
    // The reply lines between the echo and the prompt; empty after any failure.
    virtual QStringList readValues(const QString &command);
    // Sends a command and reads only its echo; its prompt stays owed, and the next exchange
    // waits for it (a range command's prompt comes when the analyser has measured).
    virtual void writeSerial(const QString &command);
    virtual void setSweep(int64_t startHz, int64_t stopHz);
    // Measures one segment of `points` points from startHz to stopHz and reads it back. The
    // base sets the range and reads "frequencies", "data 0" and "data 1"; drivers of firmware
    // that answers a segment in one reply override it.
    virtual SegmentReading readSegment(int64_t startHz, int64_t stopHz, int points);
    // What the analyser is and offers, as found when it was identified.
    const Capabilities &capabilities() const { return capabilities_; }
    // What the analyser replied to the range commands whose prompts were waited for since the
    // last call (a refused range answers "usage: ..."), then forgets it. Takes serialLock.
    QString takeRangeReplies();

    // Points per segment, the same for every range setSweep sets: 101 on the text shell, more
    // on analysers whose protocol allows it.
    static constexpr int DefaultSegmentPoints = 101;
    virtual int minSegmentPoints() const { return DefaultSegmentPoints; }
    virtual int maxSegmentPoints() const { return DefaultSegmentPoints; }
    // False, and nothing changed, for a count outside the analyser's range.
    bool setSegmentPoints(int points);
    int segmentPoints() const { return segmentPoints_; }

    // The bounded wait for a prompt, in seconds (tests lower it).
    double exchangeTimeout() const { return exchangeTimeoutSeconds_; }
    void setExchangeTimeout(double seconds) { exchangeTimeoutSeconds_ = seconds; }
    // The bounded wait for owed prompts, in seconds.
    double promptWaitTimeout() const { return promptWaitSeconds_; }
    void setPromptWaitTimeout(double seconds) { promptWaitSeconds_ = seconds; }

protected:
    VNA() = default;

    // Filled while the driver is built, read-only afterwards.
    Capabilities capabilities_;

    // How the reading exchange recognises the prompt that ends a reply.
    enum class PromptEnd { Exact, Contains };
    // The text of one exchange; `error` is empty on success, else the failure, with `text`
    // holding what arrived before it.
    struct Reply {
        QString text;
        QString error;
        QString context; // command and port, for the log
        bool ok() const { return error.isEmpty(); }
    };
    // Drain, send the command, then read until the reply ends with the prompt, all under
    // serialLock. A command that measures for `measuringSeconds` first may be silent that much
    // longer; after that, the wait is for a silence of exchangeTimeout, however long the
    // reply (within MaxReplyBytes).
    Reply exchange(const QString &command, PromptEnd end, double measuringSeconds = 0);
    // Waits for every prompt the port is owed (bounded by promptWaitTimeout), then throws away
    // what else has already arrived, without waiting. Throws SerialError when a prompt never
    // comes; nothing is owed after that.
    void drain(SerialPort &port);
    std::chrono::steady_clock::time_point exchangeDeadline() const;
    std::chrono::steady_clock::time_point promptWaitDeadline() const;

private:
    std::atomic<int> segmentPoints_{DefaultSegmentPoints};
    double exchangeTimeoutSeconds_ = ExchangeTimeoutSeconds;
    // Set from the GUI thread while the worker reads it.
    std::atomic<double> promptWaitSeconds_{PromptWaitSeconds};
    QByteArray rangeReplies_; // under serialLock; bounded by MaxRangeReplyBytes
    static constexpr int MaxRangeReplyBytes = 4096;
};
