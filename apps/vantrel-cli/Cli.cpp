// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"

#include "core/rf/RFTools.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace cli {

// Holds what the commands share: ending with an exit code, parsing arguments, writing standard
// output, and the table that maps names to run functions. Commands end early by throwing an Exit
// with a code and a message, so destructors still run on the way out. CommandParser wraps Qt's
// parser and turns bad input into usage errors. Output goes through stdio, and a failed write is
// remembered and turned into an exit code when the stream is flushed.
void usageError(const QString &message) { throw Exit{Usage, message}; }
void failure(const QString &message) { throw Exit{Failure, message}; }

namespace {
bool json = false;
} // namespace

void setJsonWanted(bool wanted) { json = wanted; }
bool jsonWanted() { return json; }

// Scans the raw arguments, so it works even when parsing them would fail. It stops at "--", after
// which words are no longer options, and accepts "-json" because the parser treats single-dash
// words as long options.
bool asksForJson(const QStringList &args) {
    for (const QString &a : args) {
        if (a == QLatin1String("--"))
            return false;
        if (a == QLatin1String("--json") || a == QLatin1String("-json"))
            return true;
    }
    return false;
}

CommandParser::CommandParser(const QString &command, const QString &description)
    : command_(command) {
    parser_.setApplicationDescription(description);
    // Makes "-json" mean --json; by default Qt would read it as the separate short options j, s, o
    // and n.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): it also offers --help-all, whose Qt options mean nothing here.
    parser_.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Displays this help.")));
}

void CommandParser::addOption(const QString &name, const QString &description,
                              const QString &valueName) {
    // An empty value name makes the option a plain flag; with a name, it takes a value.
    parser_.addOption(QCommandLineOption(name, description, valueName));
}

void CommandParser::addPositional(const QString &name, const QString &description) {
    parser_.addPositionalArgument(name, description);
}

// Must run before any value is read. On return, the command name is followed by exactly
// `positionals` arguments, so callers may index them from 1 up to that count.
void CommandParser::parse(const QStringList &args, int positionals) {
    QStringList withProgram = args;
    // Qt skips the first entry as the program's name; without this it would skip the command name.
    withProgram.prepend(QStringLiteral("vantrel-cli"));
    // Qt's parse() reports errors to the caller, whereas process() would print them and exit by
    // itself.
    if (!parser_.parse(withProgram))
        usageError(command_ + QStringLiteral(": ") + parser_.errorText());
    // Handled before the argument count and the required options are checked, so --help works on
    // its own.
    if (parser_.isSet(QStringLiteral("help"))) {
        // Qt's usage line names the program by the path it was started with.
        QString help = parser_.helpText();
        const int options = help.indexOf(QStringLiteral("[options]"));
        // Replaces everything before "[options]", giving "Usage: vantrel-cli check [options]
        // FILE". If the marker is not found, Qt's text stays as it is.
        if (options >= 0)
            help.replace(0, options,
                         QStringLiteral("Usage: vantrel-cli ") + command_ + QLatin1Char(' '));
        if (!epilogue_.isEmpty())
            help += QLatin1Char('\n') + epilogue_ + QLatin1Char('\n');
        if (jsonWanted())
            printJson(
                QJsonObject{{QStringLiteral("command"), command_}, {QStringLiteral("help"), help}});
        else
            std::fputs(help.toLocal8Bit().constData(), stdout);
        flushStandardOutput();
        // Help ends the command successfully, and the empty message leaves nothing more to report.
        throw Exit{Success, QString()};
    }
    // The command name itself is the first positional argument.
    QStringList rest = parser_.positionalArguments();
    if (!rest.isEmpty())
        rest.removeFirst();
    if (rest.size() != positionals)
        usageError(QStringLiteral("%1: expected %2 file argument(s), got %3 (see --help)")
                       .arg(command_)
                       .arg(positionals)
                       .arg(rest.size()));
}

QString CommandParser::required(const QString &name) const {
    // An option given with an empty value counts as missing, so callers get a non-empty string.
    if (!parser_.isSet(name) || parser_.value(name).isEmpty())
        usageError(QStringLiteral("%1: missing option --%2").arg(command_, name));
    return parser_.value(name);
}

int64_t CommandParser::frequency(const QString &name) const {
    const QString text = parser_.value(name);
    const int64_t f = parseFrequency(text);
    // parseFrequency signals unreadable text with a negative number, so the result returned here
    // is 0 or more.
    if (f < 0)
        usageError(QStringLiteral("%1: --%2: not a frequency: '%3'").arg(command_, name, text));
    return f;
}

double CommandParser::number(const QString &name) const {
    bool ok = false;
    const double v = parser_.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v))
        usageError(QStringLiteral("%1: --%2: not a number: '%3'")
                       .arg(command_, name, parser_.value(name)));
    return v;
}

int CommandParser::wholeNumber(const QString &name, int minimum) const {
    bool ok = false;
    const int v = parser_.value(name).toInt(&ok);
    if (!ok || v < minimum)
        usageError(QStringLiteral("%1: --%2: want a whole number of at least %3, got '%4'")
                       .arg(command_, name)
                       .arg(minimum)
                       .arg(parser_.value(name)));
    return v;
}

namespace {
int outputError = 0; // errno of the first failed write or flush of stdout

bool flushed() {
    // fflush alone is not enough: an earlier write may have failed while the buffer is now empty,
    // and ferror still remembers that.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return true;
    // Keeps the first error, as later calls may set errno differently. EIO stands in for an errno
    // of 0, so outputError is nonzero after any failure.
    if (outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    return false;
}

[[noreturn]] void standardOutputFailed() {
    // Where SIGPIPE is ignored, a reader that left still ends the command as the signal would.
    if (outputError == EPIPE)
        throw Exit{128 + SIGPIPE, QString()};
    failure(QStringLiteral("cannot write to standard output: %1")
                .arg(QString::fromLocal8Bit(std::strerror(outputError))));
}
} // namespace

// The compact form contains no line breaks, so each object is one line and a reader can split the
// stream at newlines. Failure is returned rather than thrown, which leaves the choice to the
// caller; printJson throws.
bool writeJsonLine(const QJsonObject &object) {
    std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
    return flushed();
}

void printJson(const QJsonObject &object) {
    if (!writeJsonLine(object))
        standardOutputFailed();
}

void flushStandardOutput() {
    if (!flushed())
        standardOutputFailed();
}

int finishStandardOutput(int code) {
    // flushed() comes first in the condition so that the output is flushed for failed commands
    // too. Their own code is kept, since it says more than a later write error.
    if (flushed() || code != Success)
        return code;
    // Reuses the mapping from error to exit code, but catches the Exit here so that this function
    // returns a code instead of throwing.
    try {
        standardOutputFailed();
    } catch (const Exit &e) {
        if (!e.message.isEmpty())
            std::fprintf(stderr, "vantrel-cli: %s\n", e.message.toLocal8Bit().constData());
        return e.code;
    }
}

// Fills standard descriptors that were closed at the start. Otherwise the next file opened could
// get number 1, and printed text would end up in it.
void holdClosedStandardStreams() {
    // The ascending order matters: with the lower descriptors already held, the lowest free one is
    // the one being tested.
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor, which is this one.
        const int held = open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // Reached if a lower descriptor is still free, because holding it failed; the stray one is
        // closed again.
        if (held != fd && held >= 0)
            close(held);
    }
}

// JSON has no form for NaN or infinity, so these become null, which is how commands report a value
// that was not found.
QJsonValue jsonNumber(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Each entry has a name, a help line and a function that takes the arguments and returns the exit
// code. The table is built on the first call and shared by reference afterwards.
const std::vector<Command> &commands() {
    static const std::vector<Command> table = {
        {"ports", "list the serial ports that carry the analyser's USB IDs", runPorts},
        {"info", "model, firmware version, features and calibration status", runInfo},
        {"sweep", "sweep a range and write a Touchstone file", runSweep},
        {"convert", "rewrite a Touchstone file as the program writes S1P/S2P", runConvert},
        {"calibrate", "compute a calibration from standards' Touchstone files", runCalibrate},
        {"apply", "correct a raw Touchstone file with a calibration file", runApply},
        {"combine", "all four S-parameters from a forward and a reversed raw sweep", runCombine},
        {"screenshot", "save the analyser's screen as a picture", runScreenshot},
        {"analyse", "filter, peak or VSWR analysis of a Touchstone file", runAnalyse},
        {"tdr", "time-domain response of a Touchstone file's S11: cable length, modes, gating",
         runTdr},
        {"deembed", "remove S2P fixtures from a Touchstone file by cascading their inverses",
         runDeembed},
        {"plot", "draw one of the program's charts from a Touchstone file", runPlot},
        {"check", "check a Touchstone file against limit lines (PASS or FAIL)", runCheck},
        {"serve", "remote control: serve SCPI over TCP for scripts until ended", runServe},
    };
    return table;
}

} // namespace cli
