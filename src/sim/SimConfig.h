// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The V2-class models: v2 (a V2_2 board), v2plus4, v2-bootloader.
bool is_v2_model(const QString &model);

// Everything vantrel-sim is told on its command line.
struct SimConfig {
    // nanovna, nanovna-h, nanovna-f, unknown, v2, v2plus4, v2-bootloader, or a real board
    // (BoardProfile::keys())
    QString model = QStringLiteral("nanovna");
    QString firmware = QStringLiteral("0.2.3-2");
    bool capture = true; // "capture" offered in help and answered
    QString dut = QStringLiteral("open");
    bool raw = false;        // imperfect analyser between DUT and readings
    double noiseSigma = 0.0; // Gaussian noise on re and im of each reading
    uint64_t seed = 1;
    int scanMs = 0; // measurement time per 101 points, ms
    bool scanMsGiven = false;
    // Real boards only:
    QString separator = QStringLiteral("dot"); // community firmware's number separator
    bool deviceCal = false;                    // the device applies its own calibration
    int points = 0;                            // points per scan other than the board's
    int scanBin = -1;                          // scan_bin offered (1) or not (0); -1: as the board
    int64_t linkBytesPerS = 0;                 // rate of the line to the client; 0: unlimited
    QStringList faults;                        // "name:N" texts
    QString controlPath;                       // FIFO for control lines
    QString linkPath;                          // symlink to the pty slave
    QString logPath;                           // received command lines; stderr when empty
    bool v2Checksums = true;                   // v2: records carry newer firmware's checksum
    bool help = false;

    bool isV2() const { return is_v2_model(model); }

    // Reads the arguments (without the program name). Empty with `error` set when they are wrong.
    static std::optional<SimConfig> parse(const QStringList &args, QString *error);
    static QString helpText();
};

// Known text-shell model keys, as accepted by --model (beside v2) and the "model" control line.
bool is_sim_model(const QString &model);
// True for the keys of real boards (BoardProfile).
bool is_board_model(const QString &model);

// A fault text "name" or "name:N" taken apart. False with `error` set when N is not a whole
// number of at least 0.
struct FaultText {
    QString name;
    bool hasCount = false;
    int count = 0;
};
bool split_fault(const QString &fault, FaultText *out, QString *error);

// A noise level --noise and the "noise" control line accept: finite and not negative.
bool is_noise_sigma(double sigma);
