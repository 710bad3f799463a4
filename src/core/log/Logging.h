// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

// The program's logger tree: one root "Vantrel" with a console handler on stderr and an optional
// file handler; children ("Vantrel.Hardware", ...) hand their records to the root's handlers.
// Lines read "2020-01-31 17:05:09,123 - Vantrel.Hardware - WARNING - message".
namespace vlog {

enum class Level { Debug = 10, Info = 20, Warning = 30, Error = 40, Critical = 50 };

const char *levelName(Level level);

// One formatted record as handed to every handler.
struct Record {
    Level level;
    QString logger;
    QString message;
    QString line; // the whole formatted line, without a line end
};

// Console handler level (WARNING unless "-d").
void setConsoleLevel(Level level);
Level consoleLevel();

// Opens `path` for appending at DEBUG. False with `error` filled when it cannot be opened,
// in the form "[Errno 13] Permission denied: 'path'".
bool openLogFile(const QString &path, QString *error);
void closeLogFile();

// Extra handlers, for tests and the command-line tool. Returns an id for removeHandler.
int addHandler(Level level, std::function<void(const Record &)> handler);
void removeHandler(int id);

// A named child of "Vantrel". Cheap to construct; usually one static per source file.
class Logger {
public:
    explicit Logger(QString name)
        : name_(std::move(name)) {}
    const QString &name() const { return name_; }

    void log(Level level, const QString &message) const;
    void debug(const QString &message) const { log(Level::Debug, message); }
    void info(const QString &message) const { log(Level::Info, message); }
    void warning(const QString &message) const { log(Level::Warning, message); }
    void error(const QString &message) const { log(Level::Error, message); }
    void critical(const QString &message) const { log(Level::Critical, message); }
    // A caught failure: the message, then its details on the following line(s).
    void exception(const QString &message, const QString &details) const;
    // True when any handler would take a record of this level (skip costly formatting otherwise).
    bool enabled(Level level) const;

private:
    QString name_;
};

} // namespace vlog
