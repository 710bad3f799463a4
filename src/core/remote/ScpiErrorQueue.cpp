// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/remote/ScpiErrorQueue.h"

#include "core/remote/ScpiSyntax.h"

namespace scpi_error {

// Turns SCPI error numbers into the lines a client later reads one at a time. A pushed error gets
// its standard text, an optional detail and its quoting before it is stored, so popping only hands
// over a finished string. Numbers outside the switch read as plain "Error", which keeps the form
// of an entry for any code.
QString text(int code) {
    switch (code) {
    case NoError:
        return QStringLiteral("No error");
    case CommandError:
        return QStringLiteral("Command error");
    case SyntaxError:
        return QStringLiteral("Syntax error");
    case DataTypeError:
        return QStringLiteral("Data type error");
    case ParameterNotAllowed:
        return QStringLiteral("Parameter not allowed");
    case MissingParameter:
        return QStringLiteral("Missing parameter");
    case UndefinedHeader:
        return QStringLiteral("Undefined header");
    case HeaderSuffixOutOfRange:
        return QStringLiteral("Header suffix out of range");
    case InvalidSuffix:
        return QStringLiteral("Invalid suffix");
    case ExecutionError:
        return QStringLiteral("Execution error");
    case InitIgnored:
        return QStringLiteral("Init ignored");
    case SettingsConflict:
        return QStringLiteral("Settings conflict");
    case DataOutOfRange:
        return QStringLiteral("Data out of range");
    case IllegalParameterValue:
        return QStringLiteral("Illegal parameter value");
    case DataCorruptOrStale:
        return QStringLiteral("Data corrupt or stale");
    case HardwareError:
        return QStringLiteral("Hardware error");
    case HardwareMissing:
        return QStringLiteral("Hardware missing");
    case QueueOverflow:
        return QStringLiteral("Queue overflow");
    default:
        return QStringLiteral("Error");
    }
}

} // namespace scpi_error

void ScpiErrorQueue::push(int code, const QString &detail) {
    QString message = scpi_error::text(code);
    // simplified() folds line breaks in the detail into single spaces, so they cannot split the
    // answer: "port\n lost" is added as "; port lost".
    if (!detail.isEmpty())
        message += QStringLiteral("; ") + detail.simplified();
    const QString entry = QString::number(code) + QLatin1Char(',') + scpi_quote(message);
    if (int(entries_.size()) < kCapacity) {
        entries_.push_back(entry);
        return;
    }
    // With 16 entries stored, the 17th error is not kept and also replaces the 16th, while the
    // oldest 15 stay. Further pushes rewrite that last entry until a pop makes room.
    entries_.back() = QString::number(scpi_error::QueueOverflow) + QLatin1Char(',') +
                      scpi_quote(scpi_error::text(scpi_error::QueueOverflow));
}

QString ScpiErrorQueue::pop() {
    if (entries_.empty())
        return QStringLiteral("0,\"No error\"");
    QString entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
}
