#include "Cli.h"
#include "Files.h"
#include "StandardOptions.h"

#include "calibration/Calibration.h"

#include <QJsonObject>

#include <cstdio>

namespace cli {

int runCalibrate(const QStringList &args) {
    CommandParser p(QStringLiteral("calibrate"),
                    QStringLiteral("Computes a calibration from the standards' Touchstone files "
                                   "(S11 of short, open and load; S21 of through and isolation) "
                                   "and writes it as a calibration file."));
    for (const char *s : {"short", "open", "load", "through", "isolation"})
        p.addOption(QLatin1String(s),
                    QStringLiteral("Touchstone file measured with the %1 standard")
                        .arg(QLatin1String(s)),
                    QStringLiteral("file"));
    p.addOption(QStringLiteral("output"), QStringLiteral("calibration file to write"),
                QStringLiteral("file.cal"));
    p.addOption(QStringLiteral("note"), QStringLiteral("a note line (may be repeated)"),
                QStringLiteral("text"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print the result as JSON"));
    addStandardOptions(p);
    p.parse(args);

    const QString shortFile = p.required(QStringLiteral("short"));
    const QString openFile = p.required(QStringLiteral("open"));
    const QString loadFile = p.required(QStringLiteral("load"));
    const QString output = p.required(QStringLiteral("output"));
    if (p.isSet(QStringLiteral("through")) != p.isSet(QStringLiteral("isolation")))
        usageError(QStringLiteral("calibrate: --through and --isolation go together"));

    Calibration cal;
    applyStandardOptions(p, cal);
    cal.s11short = readTouchstone(shortFile).s11;
    cal.s11open = readTouchstone(openFile).s11;
    cal.s11load = readTouchstone(loadFile).s11;
    if (p.isSet(QStringLiteral("through"))) {
        // S21 of a one-port file is empty: say so rather than quietly calibrating one port.
        auto s21Of = [](const QString &path) {
            DatapointList s21 = readTouchstone(path).s21;
            if (s21.empty())
                failure(QStringLiteral("'%1' holds no S21 data (a two-port file is needed)")
                            .arg(path));
            return s21;
        };
        cal.s21through = s21Of(p.value(QStringLiteral("through")));
        cal.s21isolation = s21Of(p.value(QStringLiteral("isolation")));
    }
    cal.notes = p.values(QStringLiteral("note"));

    const auto result = cal.calculateCorrections();
    if (!result.first)
        failure(QStringLiteral("calibration failed: %1").arg(result.second));
    QString error;
    if (!cal.saveCalibration(output, &error))
        failure(QStringLiteral("cannot write '%1': %2").arg(output, error));

    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("message"), result.second},
                              {QStringLiteral("output"), output},
                              {QStringLiteral("points"), int(cal.s11short.size())},
                              {QStringLiteral("twoPort"), cal.isValid2Port()}});
    else
        std::printf("%s\n", result.second.toLocal8Bit().constData());
    return Success;
}

} // namespace cli
