// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sim/BoardProfile.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <complex>
#include <cstdint>
#include <vector>

class SimShell;
struct SimConfig;

// The command shell of a real board's firmware: what each command prints, its refusals, its
// number format and its measuring time. The simulator's faults stay with SimShell, which asks
// this for the reply before it applies them.
class BoardShell {
public:
    BoardShell(BoardProfile profile, const SimConfig &config, SimShell &shell);

    const BoardProfile &profile() const { return profile_; }
    // The reply body for one command line (echo and prompt are not part of it), and how long
    // the command measures before it comes.
    QByteArray answer(const QByteArray &line, int *delayMs);
    // Control lines of the board models ("separator comma", "device-cal on"); false when the
    // verb is not one of them, with `error` set when its argument is wrong.
    bool control(const QString &verb, const QString &arg, QString *error, bool *known);

    // A number as this firmware prints it: single precision, 9 decimals (6 on the F public
    // firmware), the fraction's last digits as float rounding leaves them.
    static QByteArray firmwareNumber(double value, int decimals, bool comma);
    // The frequencies of `points` points from start to stop, the remainder spread as the
    // firmware spreads it, so the last equals stop.
    static std::vector<uint32_t> spread(uint32_t startHz, uint32_t stopHz, int points);
    // Milliseconds a scan of `points` points measures at the current IF bandwidth.
    int measuringMs(int points) const;
    int bandwidthHz() const { return profile_.bandwidthsHz.empty() ? 0 : bandwidthHz_; }

private:
    QByteArray infoText() const;
    QByteArray helpText() const;
    QByteArray unknown(const QByteArray &verb) const;
    QByteArray number(double v) const;
    // Measures the current range into the last readings.
    void measure();
    QByteArray scan(const QList<QByteArray> &args, int *delayMs, bool binary);
    // What one scan answers with, and the faults that spoil it.
    struct ScanReply {
        uint32_t mask = 0;
        int points = 0;
        std::vector<uint32_t> frequencies;
        const std::vector<std::complex<double>> *s11 = nullptr, *s21 = nullptr;
        bool badValues = false, badFreq = false;
    };
    static QByteArray binaryScan(const ScanReply &reply);
    // `dataLine` and `freqLine`, when not empty, stand at the fault point in place of its
    // values and its frequency.
    QByteArray textScan(const ScanReply &reply, const QByteArray &dataLine,
                        const QByteArray &freqLine) const;
    QByteArray sweep(const QList<QByteArray> &args);
    QByteArray data(const QList<QByteArray> &args);
    QByteArray frequencies();
    QByteArray bandwidth(const QList<QByteArray> &args);
    QByteArray power(const QList<QByteArray> &args);
    QByteArray capture(const QList<QByteArray> &args);
    QByteArray cal() const;

    BoardProfile profile_;
    SimShell &shell_;
    bool comma_ = false;
    bool deviceCal_ = false;
    int scanMs_ = 0; // a --scan-ms given: ms per 101 points at the default bandwidth
    uint32_t startHz_ = 50000, stopHz_ = 900000000;
    int points_ = 101;
    int bandwidthIndex_ = 0;
    int bandwidthHz_ = 0;
    int power_ = 255;
    // The last measured readings, as "data" gives them: as corrected by the device's own
    // calibration when it is on, and without it.
    std::vector<std::complex<double>> s11_, s21_, raw11_, raw21_;
};
