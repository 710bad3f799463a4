#include "Files.h"

#include "Cli.h"

#include "touchstone/Touchstone.h"
#include "touchstone/TouchstoneWriter.h"

#include <QFileInfo>

namespace cli {

TouchstoneData readTouchstone(const QString &path) {
    if (!QFileInfo(path).isFile())
        failure(QStringLiteral("cannot read '%1': no such file").arg(path));
    Touchstone file(path);
    const bool complete = file.load();
    if (file.s11data().empty()) {
        const QString why = lastLoggedError();
        failure(QStringLiteral("no data read from '%1'%2")
                    .arg(path, why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    }
    if (!complete)
        std::fprintf(stderr, "vantrel-cli: warning: '%s' was read only in part: %s\n",
                     path.toLocal8Bit().constData(), lastLoggedError().toLocal8Bit().constData());
    return {file.s11data(), file.s21data()};
}

void checkTouchstoneExtension(const QString &path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("s1p") && suffix != QLatin1String("s2p"))
        usageError(QStringLiteral("output '%1' must end in .s1p or .s2p").arg(path));
}

void writeTouchstone(const QString &path, const DatapointList &s11, const DatapointList &s21) {
    checkTouchstoneExtension(path);
    QString error;
    const bool twoPort = QFileInfo(path).suffix().toLower() == QLatin1String("s2p");
    const bool ok = twoPort ? write_s2p(path, s11, s21, &error) : write_s1p(path, s11, &error);
    if (!ok)
        failure(QStringLiteral("cannot write '%1': %2").arg(path, error));
}

} // namespace cli
