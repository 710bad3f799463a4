// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/log/Logging.h"

#include <QStringList>

#include <mutex>

// Collects every log record (DEBUG and up) while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // "LEVEL - message" of every record, in order.
    QStringList messages() const;
    // True when some record of that level has exactly this message.
    bool has(vlog::Level level, const QString &message) const;
    // True when some record's message contains the text.
    bool contains(const QString &text) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<vlog::Record> records_;
    int id_;
};
