#include "Cli.h"
#include "Csv.h"
#include "Files.h"

#include <QJsonObject>

namespace cli {

int runConvert(const QStringList &args) {
    CommandParser p(QStringLiteral("convert"),
                    QStringLiteral("Reads any Touchstone file the program reads and writes it as "
                                   "the program writes S1P or S2P, or as CSV (by the extension of "
                                   "OUT)."));
    p.addPositional(QStringLiteral("IN"), QStringLiteral("Touchstone file to read"));
    p.addPositional(QStringLiteral("OUT"), QStringLiteral("file to write, .s1p, .s2p or .csv"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addLenientOption(p);
    p.parse(args, 2);
    const QString in = p.positionals().at(1), out = p.positionals().at(2);
    const bool csv = isCsvPath(out);
    if (!csv && !isTouchstonePath(out))
        usageError(QStringLiteral("output '%1' must end in .s1p, .s2p or .csv").arg(out));
    checkWritable(out);
    const TouchstoneData data = readTouchstone(in, lenient(p));
    int points = int(data.s11.size());
    if (csv)
        writeCsv(out, data.s11, data.s21);
    else
        points = writeTouchstone(out, data.s11, data.s21);
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("input"), in},
                              {QStringLiteral("output"), out},
                              {QStringLiteral("points"), points}});
    return Success;
}

} // namespace cli
