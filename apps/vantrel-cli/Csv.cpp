/*
 * Recognises CSV output paths and turns a failed CSV write into a command failure.
 */
#include "Csv.h"

#include "Cli.h"

#include "touchstone/CsvWriter.h"

#include <QFileInfo>

namespace cli {

bool isCsvPath(const QString &path) {
    // Just the part after the last dot counts, so "a.s2p.csv" is CSV.
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

void writeCsv(const QString &path, const DatapointList &s11, const DatapointList &s21) {
    QString error;
    if (!write_csv(path, s11, s21, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
}

} // namespace cli
