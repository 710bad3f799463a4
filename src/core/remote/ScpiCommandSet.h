// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/remote/ScpiSyntax.h"
#include "core/rf/Datapoint.h"

#include <QByteArray>

#include <memory>
#include <vector>

class ScpiErrorQueue;
class ScpiInstrument;

// What a command answers: nothing, one line, or a long list written out piece by piece as
// the client reads it (a sweep's values or frequencies).
struct ScpiReply {
    enum class Stream { None, Values, Frequencies };
    bool hasLine = false;
    QByteArray line; // without the line feed
    Stream stream = Stream::None;
    std::shared_ptr<const DatapointList> points;
};

// The SCPI tree of the server (IEEE 488.2 common commands, SENSe, INITiate, ABORt,
// CALCulate, CALibration, SYSTem) over one instrument. No command reads or writes a file or
// starts a program.
class ScpiCommandSet {
public:
    explicit ScpiCommandSet(ScpiInstrument &instrument);
    ~ScpiCommandSet();

    // A command found in the tree, ready to run.
    struct Prepared {
        int entry = -1; // index in the tree; -1 when the header is unknown
        int suffix = 1; // the numeric suffix (marker number)
        int error = 0;  // the SCPI error that keeps it from running
        ScpiCommand command;
    };
    // The header path a relative command continues: the nodes above the previous command of
    // the same message, with their suffixes.
    struct Path {
        QStringList mnemonics;
        QVector<int> suffixes;
    };
    // Finds the command, relative to `path` unless it starts with ':'; updates `path` for the
    // next one.
    Prepared prepare(const ScpiCommand &command, Path *path) const;
    // The command has to wait until the single sweep that runs has ended (queries answer
    // with its data; settings never change under it).
    bool mustWait(const Prepared &prepared) const;
    // Runs the command; failures go to `errors`.
    ScpiReply execute(const Prepared &prepared, ScpiErrorQueue &errors);

    // The help text: every command with a line on what it does.
    static QString helpText();

private:
    struct Call;
    struct Entry;
    static const std::vector<Entry> &tree();
    ScpiInstrument &instrument_;
};
