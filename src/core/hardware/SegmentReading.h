// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <complex>
#include <cstdint>
#include <vector>

// One segment as the analyser measured it: frequencies in Hz with S11 and S21, or why it could
// not be had. The sweep worker decides what a failure means for the sweep.
struct SegmentReading {
    enum class Failure {
        None,
        NoReply, // the port gave nothing: the connection is lost
        BadData, // a reply that could not be read; asking again may give a good one
        Refused, // the analyser refused the request; `reason` holds its own text
        Damaged, // a reply that failed its own check (length, header, checksum)
    };

    std::vector<int64_t> frequenciesHz;
    std::vector<std::complex<double>> s11, s21;
    Failure failure = Failure::None;
    // The log text of a BadData or Damaged reading, the refusal text of a Refused one.
    QString reason;
    // The reply the failure is in ("frequencies", "data 0", "data 1", "scan"), for the messages.
    QString part;
    // BadData: how many entries of that reply could not be read.
    int badEntries = 0;
    // Damaged: the driver has read it again already; `reason` is the whole message, and the
    // sweep ends with it instead of reading once more.
    bool final = false;

    bool ok() const { return failure == Failure::None; }
    static SegmentReading failed(Failure why, const QString &part, const QString &reason = {}) {
        SegmentReading r;
        r.failure = why;
        r.part = part;
        r.reason = reason;
        return r;
    }
};
