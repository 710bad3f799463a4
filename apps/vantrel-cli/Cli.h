// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Shared pieces of the command-line tool: exit codes, the per-command option parser, JSON
// output and the command table.
namespace cli {

// Partial: an unattended run wrote some of its sweeps, not all. LimitFail: a limit check
// found points outside their limits.
enum ExitCode { Success = 0, Failure = 1, Usage = 2, Partial = 3, LimitFail = 4 };

// Thrown to end a command with an exit code and (unless empty) one line on stderr.
struct Exit {
    int code;
    QString message;
};

[[noreturn]] void usageError(const QString &message);
[[noreturn]] void failure(const QString &message);

// Set when the command line asks for --json: every failure then also prints
// {"error": "..."} on stdout.
void setJsonWanted(bool wanted);
bool jsonWanted();
// Whether `args` (the command's arguments) ask for --json, before they are parsed.
bool asksForJson(const QStringList &args);

// The last ERROR line logged by the core since the command started, for one-line reports of a
// failure the core only logs (a file that cannot be read, a port that fails).
QString lastLoggedError();
// How many ERROR lines the core has logged so far: a change tells that a step failed.
int loggedErrorCount();

// QCommandLineParser for one command: --help prints the command's help (the usage line, the
// options, the arguments and the epilogue) and exits 0; an unknown option or a missing value
// is a usage error.
class CommandParser {
public:
    CommandParser(const QString &command, const QString &description);
    QCommandLineParser &parser() { return parser_; }
    void addOption(const QString &name, const QString &description,
                   const QString &valueName = QString());
    void addPositional(const QString &name, const QString &description);
    const QString &command() const { return command_; }
    // Text printed after the options and arguments in --help.
    void setEpilogue(const QString &text) { epilogue_ = text; }
    // Parses `args` (the command name first). `positionals` is the exact count wanted.
    void parse(const QStringList &args, int positionals = 0);

    bool isSet(const QString &name) const { return parser_.isSet(name); }
    QString value(const QString &name) const { return parser_.value(name); }
    QStringList values(const QString &name) const { return parser_.values(name); }
    QStringList positionals() const { return parser_.positionalArguments(); }
    QString required(const QString &name) const;
    // A frequency in the forms the program's frequency fields take ("14.05MHz", "100k").
    int64_t frequency(const QString &name) const;
    double number(const QString &name) const;
    int wholeNumber(const QString &name, int minimum) const;

private:
    QString command_;
    QString epilogue_;
    QCommandLineParser parser_;
};

// One JSON object on one line of stdout, flushed at once (a script may read it while the
// command runs on); ends the command as flushStandardOutput does when it cannot be written.
void printJson(const QJsonObject &object);
// The same without ending anything, for the report of a failure: whether it was written.
bool writeJsonLine(const QJsonObject &object);
// Flushes stdout. A write or flush that failed ends the command with exit 1 and one line
// ("cannot write to standard output: ..."); a reader that left the pipe ends it quietly with
// the status SIGPIPE gives.
void flushStandardOutput();
// At the end of a command: `code`, or 1 with the line above when stdout lost anything the
// command wrote (a command that failed already has its own line).
int finishStandardOutput(int code);
// Standard streams closed when the program started are held by /dev/null opened the wrong
// way round, so no file the command opens lands on them and every write to them fails.
void holdClosedStandardStreams();
// A number for JSON: null when it is not finite.
QJsonValue jsonNumber(double value);

struct Command {
    const char *name;
    const char *summary;
    int (*run)(const QStringList &args);
};
const std::vector<Command> &commands();

int runPorts(const QStringList &args);
int runInfo(const QStringList &args);
int runSweep(const QStringList &args);
int runConvert(const QStringList &args);
int runCalibrate(const QStringList &args);
int runApply(const QStringList &args);
int runCombine(const QStringList &args);
int runScreenshot(const QStringList &args);
int runAnalyse(const QStringList &args);
int runTdr(const QStringList &args);
int runDeembed(const QStringList &args);
int runPlot(const QStringList &args);
int runCheck(const QStringList &args);
int runServe(const QStringList &args);

} // namespace cli
