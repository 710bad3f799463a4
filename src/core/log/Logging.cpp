// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/log/Logging.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace vlog {
namespace {

// Formats log records and passes them to stderr, an optional file and the registered handlers. The
// settings and outputs share one State behind one mutex. Logger::log formats outside the lock and
// delivers inside it, so lines from several threads do not mix. Handlers run with that
// non-recursive mutex held, so one that logs, or adds or removes handlers, would deadlock.
struct State {
    std::mutex mutex;
    Level console = Level::Warning;
    QFile file;
    std::map<int, std::pair<Level, std::function<void(const Record &)>>> handlers;
    int nextId = 1;
};

// Built on first use, so a static Logger in another source file can log during start-up whatever
// the order of initialisation.
State &state() {
    static State s;
    return s;
}

// Local time as "yyyy-MM-dd hh:mm:ss,zzz". QDateTime reloads the time zone on every call (a stat
// of /etc/localtime and more), which made logging a warning per line cost more than reading
// the line; localtime_r loads it once.
QString timeStamp() {
#ifdef Q_OS_UNIX
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    tm local{};
    if (localtime_r(&seconds, &local) != nullptr) {
        char text[48];
        // tm counts years from 1900 and months from 0. Whole milliseconds are cut, not rounded:
        // 123999999 ns gives 123.
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d,%03d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      int(now.tv_nsec / 1000000));
        return QString::fromLatin1(text);
    }
#endif
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss,zzz"));
}

} // namespace

const char *levelName(Level level) {
    switch (level) {
    case Level::Debug:
        return "DEBUG";
    case Level::Info:
        return "INFO";
    case Level::Warning:
        return "WARNING";
    case Level::Error:
        return "ERROR";
    case Level::Critical:
        return "CRITICAL";
    }
    // Reached only by a number cast to Level that no case names.
    return "NOTSET";
}

void setConsoleLevel(Level level) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().console = level;
}

Level consoleLevel() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().console;
}

bool openLogFile(const QString &path, QString *error) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The earlier file is closed first, so after a failure below no log file is open at all.
    if (s.file.isOpen())
        s.file.close();
    // Opened here rather than by QFile, which keeps only a translated text of the failure.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Saved at once, since the calls that build the text may change errno.
        const int code = errno;
        if (error)
            *error = QStringLiteral("[Errno %1] %2: '%3'")
                         .arg(code)
                         .arg(QString::fromLocal8Bit(std::strerror(code)), path);
        return false;
    }
    s.file.setFileName(path);
    // AutoCloseHandle makes the QFile close fd later. When open fails, fd still belongs to this
    // function and is closed by hand.
    if (!s.file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("%1: '%2'").arg(s.file.errorString(), path);
        return false;
    }
    return true;
}

void closeLogFile() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().file.close();
}

int addHandler(Level level, std::function<void(const Record &)> handler) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Ids count up and are not handed out again, so an old id cannot remove a newer handler. The
    // map is sorted by id, so handlers run in order of registration.
    int id = s.nextId++;
    s.handlers[id] = {level, std::move(handler)};
    return id;
}

void removeHandler(int id) {
    std::lock_guard<std::mutex> lock(state().mutex);
    // An unknown id is ignored. Since handlers are called under this mutex, none is still running
    // when its removal returns.
    state().handlers.erase(id);
}

bool Logger::enabled(Level level) const {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The file has no threshold of its own: while it is open even Debug passes, whatever the
    // console level.
    if (level >= s.console || s.file.isOpen())
        return true;
    for (const auto &h : s.handlers)
        if (level >= h.second.first)
            return true;
    return false;
}

void Logger::log(Level level, const QString &message) const {
    // The lock is released after this check and outputs may change meanwhile, so each one is
    // tested again below.
    if (!enabled(level))
        return;
    const QString stamp = timeStamp();
    Record record{level, name_, message,
                  stamp + QStringLiteral(" - ") + name_ + QStringLiteral(" - ") +
                      QLatin1String(levelName(level)) + QStringLiteral(" - ") + message};
    const QByteArray bytes = record.line.toUtf8() + '\n';

    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (level >= s.console) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (s.file.isOpen()) {
        s.file.write(bytes);
        s.file.flush();
    }
    for (const auto &h : s.handlers)
        if (level >= h.second.first)
            h.second.second(record);
}

void Logger::exception(const QString &message, const QString &details) const {
    // LoggedErrors cuts at the first line break, so the details reach the log but not its list.
    log(Level::Error, details.isEmpty() ? message : message + QLatin1Char('\n') + details);
}

} // namespace vlog
