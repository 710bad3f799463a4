// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <deque>

// The standard SCPI error numbers this server reports.
namespace scpi_error {
constexpr int NoError = 0;
constexpr int CommandError = -100;
constexpr int SyntaxError = -102;
constexpr int DataTypeError = -104;
constexpr int ParameterNotAllowed = -108;
constexpr int MissingParameter = -109;
constexpr int UndefinedHeader = -113;
constexpr int HeaderSuffixOutOfRange = -114;
constexpr int InvalidSuffix = -131;
constexpr int ExecutionError = -200;
constexpr int InitIgnored = -213;
constexpr int SettingsConflict = -221;
constexpr int DataOutOfRange = -222;
constexpr int IllegalParameterValue = -224;
constexpr int DataCorruptOrStale = -230;
constexpr int HardwareError = -240;
constexpr int HardwareMissing = -241;
constexpr int QueueOverflow = -350;

// The standard text of an error number ("Undefined header").
QString text(int code);
} // namespace scpi_error

// One client's error queue: first in, first out, at most kCapacity entries. When it is full the
// newest entry becomes -350 "Queue overflow", as SCPI asks.
class ScpiErrorQueue {
public:
    static constexpr int kCapacity = 16;

    // `detail` (may be empty) follows the standard text after "; ".
    void push(int code, const QString &detail = {});
    // The oldest entry as SYST:ERR? answers it (-113,"Undefined header"), removed; 0,"No error"
    // when empty.
    QString pop();
    int size() const { return int(entries_.size()); }
    void clear() { entries_.clear(); }

private:
    std::deque<QString> entries_;
};
