// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogCapture.h"

// Registers a log handler that copies each record into a list, and the query methods search or
// format that list until the destructor removes the handler. The handler, the queries and clear()
// take the same mutex, so a test can read while another thread logs.
LogCapture::LogCapture() {
    id_ = vlog::addHandler(vlog::Level::Debug, [this](const vlog::Record &r) {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(r);
    });
}

// The handler holds `this`, so it must be gone before the mutex and the list are destroyed.
LogCapture::~LogCapture() { vlog::removeHandler(id_); }

QStringList LogCapture::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    QStringList out;
    for (const auto &r : records_)
        out << QLatin1String(vlog::levelName(r.level)) + QStringLiteral(" - ") + r.message;
    return out;
}

bool LogCapture::has(vlog::Level level, const QString &message) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &r : records_)
        if (r.level == level && r.message == message)
            return true;
    return false;
}

bool LogCapture::contains(const QString &text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto &r : records_)
        if (r.message.contains(text))
            return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
}
