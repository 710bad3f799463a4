// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/BoardShell.h"
#include "sim/Dut.h"
#include "sim/SimConfig.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

// What the shell sends back for one command line.
struct ShellReply {
    QByteArray echo; // sent at once
    QByteArray body; // sent after delayMs: reply lines, then the prompt unless suppressed
    int delayMs = 0;
    bool drop = false; // the terminal closes once this reply is out
    // Bytes without any line end sent between the echo and the body; -1: endless.
    int64_t floodBytes = 0;
};

// The analyser's command shell without any I/O: turns command lines into replies, measures the
// device under test on its 101-point grid, and keeps the injected faults.
class SimShell {
public:
    static constexpr int kPoints = 101;
    static constexpr int64_t kDefaultStartHz = 50000;
    static constexpr int64_t kDefaultStopHz = 900000000;

    SimShell(const SimConfig &config, Dut dut);

    // One command line, without its carriage return.
    ShellReply handle(const QByteArray &line);
    // A control line ("dut short", "fault drop-after 3", ...). False with `error` set if wrong.
    bool control(const QString &line, QString *error);
    // A fault as given to --fault ("bad-values:3", "short-capture"). False if wrong.
    bool addFault(const QString &fault, QString *error);
    // True when the terminal is to close before answering anything more (drop-after:0).
    bool dropNow() const { return faults_.dropAfter == 0; }
    // True once after "flood:0": a flood under way is to end now.
    bool takeFloodStop() {
        const bool stop = faults_.floodStop;
        faults_.floodStop = false;
        return stop;
    }

    // The sweep grid and the current readings (truth, or through the analyser model with --raw).
    std::vector<int64_t> frequencies() const;
    DatapointList measure(int port);
    // One reading of S11 (port 0) or S21 (port 1) at a frequency, as measure() takes them.
    std::complex<double> reading(double hz, int port);
    // Measuring time per 101 points, ms.
    int scanMs() const { return scanMs_; }

    // The reading of a real board: through the device's own calibration (`corrected`: the
    // truth, with noise) or as the analyser measures it.
    std::complex<double> reading(double hz, int port, bool corrected);
    // A real board's firmware, when the model is one; null for the simulator's own models.
    const BoardShell *board() const { return board_.get(); }
    // A real board echoes each byte as it comes (the simulator's own models echo the line).
    bool echoesBytes() const { return board_ != nullptr; }
    // The faults a board's replies take, each counted down as it is used.
    bool takeBadValues();
    bool takeBadFreq();
    QByteArray takeDataLine();
    QByteArray takeFreqLine();
    bool takeShortCapture();
    bool takeShortScan();
    // The reply of a range command a range fault answers; empty when none does.
    QByteArray takeRangeFault(const QByteArray &verb);

private:
    struct Faults {
        int badValues = 0;
        int badFreq = 0;
        int noPrompt = 0;
        int dropAfter = -1; // -1: never
        int shortCapture = 0;
        int shortScan = 0; // a board's scan replies cut to half their bytes
        bool shortCaptureAlways = false;
        int nonAscii = 0;
        int rangeError = 0;   // range commands answered "error: ..."
        int rangeUnknown = 0; // range commands answered as unknown ("scan?")
        int64_t flood = 0;    // bytes of the next reply's flood; -1: endless
        bool floodStop = false;
        int longLines = 0; // every reply line padded to this many bytes; 0: off
        // Replies that echo and never prompt / that prompt before their echo (no prompt at
        // their end); the flags make them last until turned off.
        int echoNoPrompt = 0;
        bool echoNoPromptAlways = false;
        int promptBeforeEcho = 0;
        bool promptBeforeEchoAlways = false;
        QByteArray dataLine; // replaces the middle line of the next data reply, once
        QByteArray freqLine; // the same for the next frequency reply
    };

    QByteArray infoText() const;
    QByteArray helpText() const;
    QByteArray frequencyText();
    QByteArray dataText(int port);
    QByteArray captureBytes();
    QByteArray calText() const;
    // "sweep"/"scan" arguments; false when they are not frequencies.
    bool setRange(const QList<QByteArray> &args);
    // "sweep" or "scan" with its arguments: the range set (its measuring time in `delayMs`), or
    // the answer that refuses it.
    QByteArray rangeCommand(const QList<QByteArray> &args, int *delayMs);
    // The reply's prompt and the faults that spoil the echo, the prompt or the line after it.
    void endReply(ShellReply &reply);
    bool scanKnown() const;
    bool captureKnown() const { return capture_; }
    // Pads each line of a reply body to the long-lines length.
    QByteArray lengthenLines(const QByteArray &body) const;
    // Counts down a fault that may last until turned off; true while it holds.
    static bool take(int &count, bool always);

    SimConfig config_;
    std::unique_ptr<BoardShell> board_;
    QString model_;
    QString firmware_;
    bool capture_;
    bool raw_;
    double noiseSigma_;
    int scanMs_;
    Dut dut_;
    std::mt19937_64 rng_;
    int64_t startHz_ = kDefaultStartHz;
    int64_t stopHz_ = kDefaultStopHz;
    bool paused_ = false;
    Faults faults_;
};
