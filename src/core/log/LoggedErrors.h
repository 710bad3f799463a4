// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <mutex>
#include <thread>

// Collects the ERROR (and CRITICAL) records logged on the constructing thread while it lives.
// The drivers and readers report failures by logging them and returning a neutral result; this
// lets a caller learn that a step failed, and why, without changing how they report.
class LoggedErrors {
public:
    LoggedErrors();
    ~LoggedErrors();
    LoggedErrors(const LoggedErrors &) = delete;
    LoggedErrors &operator=(const LoggedErrors &) = delete;

    // First lines of the messages so far, oldest first.
    QStringList messages() const;
    int count() const;
    void clear();

private:
    const std::thread::id thread_;
    mutable std::mutex lock_;
    QStringList messages_;
    int handlerId_ = -1;
};
