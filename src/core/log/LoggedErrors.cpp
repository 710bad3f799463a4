// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/log/LoggedErrors.h"

#include "core/log/Logging.h"

// Gathers error messages through a log handler that stays registered from construction to
// destruction, with lock_ guarding the list between the handler and the accessors.
LoggedErrors::LoggedErrors()
    : thread_(std::this_thread::get_id()) {
    // Handlers run under the logger's own lock: only record here, never log.
    handlerId_ = vlog::addHandler(vlog::Level::Error, [this](const vlog::Record &r) {
        if (std::this_thread::get_id() != thread_)
            return;
        std::lock_guard<std::mutex> lock(lock_);
        messages_ << r.message.section(QLatin1Char('\n'), 0, 0);
    });
}

// The handler captures this, so it has to be gone before the members are; removeHandler waits for
// a record being delivered.
LoggedErrors::~LoggedErrors() { vlog::removeHandler(handlerId_); }

QStringList LoggedErrors::messages() const {
    std::lock_guard<std::mutex> lock(lock_);
    return messages_;
}

int LoggedErrors::count() const {
    std::lock_guard<std::mutex> lock(lock_);
    return messages_.size();
}

void LoggedErrors::clear() {
    std::lock_guard<std::mutex> lock(lock_);
    messages_.clear();
}
