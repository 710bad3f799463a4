// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"

#include "core/calibration/FixtureRemoval.h"

#include <QJsonObject>

namespace cli {

// Removes one or two fixtures from a measured Touchstone file and writes the result. The
// measurement is read first, since its reference resistance is needed to load the fixtures. The
// data itself, not an option, then decides between the full two-port calculation and the one that
// uses S11 and S21 alone. The lists are corrected in place and written only if that succeeds.
int runDeembed(const QStringList &args) {
    CommandParser p(
        QStringLiteral("deembed"),
        QStringLiteral(
            "Removes fixtures given as S2P files from a measurement by cascading their\n"
            "inverses: the measurement is FIXTURE1 ** DEVICE ** FIXTURE2, where port 2 of\n"
            "FIXTURE1 and port 1 of FIXTURE2 face the device. Each fixture is interpolated\n"
            "(linearly in real and imaginary parts) to the file's frequencies; a file that\n"
            "reaches outside a fixture's frequencies is refused. A one-port file or a\n"
            "two-port file as an analyser measures it (S12 and S22 zero) takes a fixture on\n"
            "port 1 only: S11 behind it and S21 with its match and transmission removed (port\n"
            "2 taken as matched). A full two-port file takes fixtures on both ports."));
    p.addPositional(QStringLiteral("FILE"),
                    QStringLiteral("Touchstone file of the measurement (required; - reads "
                                   "standard input)"));
    p.addOption(
        QStringLiteral("port1"),
        QStringLiteral(
            "S2P file of the fixture on port 1 (optional; one of --port1 and --port2 is required)"),
        QStringLiteral("FIXTURE.s2p"));
    p.addOption(
        QStringLiteral("port2"),
        QStringLiteral("S2P file of the fixture on port 2, for full two-port data (optional)"),
        QStringLiteral("FIXTURE.s2p"));
    p.addOption(QStringLiteral("output"),
                QStringLiteral("file to write, S1P or S2P by its extension (required; - writes "
                               "standard output with --format)"),
                QStringLiteral("OUT"));
    addFormatOption(p, {QStringLiteral("s1p"), QStringLiteral("s2p")});
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addLenientOption(p);
    p.parse(args, 1);
    const QString in = p.positionals().at(1);
    const QString out = p.required(QStringLiteral("output"));
    // Without a fixture there is nothing to remove, so the command refuses instead of copying its
    // input.
    if (!p.isSet(QStringLiteral("port1")) && !p.isSet(QStringLiteral("port2")))
        usageError(QStringLiteral("give a fixture with --port1 or --port2"));
    const DataFormat format = dataFormat(p, out, false);
    checkJsonBeside(p, out);
    checkWritable(out);
    // All four parameters are always read, even for an S1P output, because the choice of
    // calculation below depends on S12 and S22.
    TouchstoneData data = readTouchstone(in, lenient(p), true);

    FixtureRemoval removal;
    // One loop serves both ports: the option name selects the file to load and, at the end, the
    // slot in removal. A port whose option is absent keeps its slot empty.
    for (const char *port : {"port1", "port2"}) {
        const QString name = QString::fromLatin1(port);
        if (!p.isSet(name))
            continue;
        QString error;
        // A fixture that can't be loaded ends the command; it is never skipped, as the result
        // would then still contain it.
        auto fixture = Fixture::load(p.value(name), data.resistance, &error);
        if (!fixture)
            failure(error);
        (name == QLatin1String("port1") ? removal.port1 : removal.port2) = std::move(fixture);
    }
    // The analyser's own S2P files carry S12 and S22 as zero: not full two-port data.
    const size_t n = data.s11.size();
    // Full data needs four lists of equal length and a value other than zero in S12 or S22. With
    // 201 points, a one-port file fails on its S21 size of 0, and an analyser's file passes the
    // size tests but fails on its zeros. A single non-zero S12 point is enough to count as full.
    const bool full = data.s21.size() == n && data.s12.size() == n && data.s22.size() == n &&
                      (hasNonZero(data.s12) || hasNonZero(data.s22));
    // An empty string means success. The short form is not given S12 and S22, so it leaves them as
    // they were read.
    const QString why = full ? removal.apply(data.s11, data.s21, &data.s12, &data.s22)
                             : removal.apply(data.s11, data.s21);
    if (!why.isEmpty())
        failure(why);
    // These lists were not corrected, so they are dropped before the write instead of passing for
    // part of the result.
    if (!full) {
        data.s12.clear();
        data.s22.clear();
    }
    const int points = writeData(out, format, data);
    if (p.isSet(QStringLiteral("json"))) {
        QJsonObject json{{QStringLiteral("input"), in},
                         {QStringLiteral("output"), out},
                         {QStringLiteral("points"), points},
                         {QStringLiteral("full_two_port"), full}};
        // The JSON names only the fixtures that were used, so a missing key means that port had
        // none.
        if (removal.port1)
            json.insert(QStringLiteral("port1"), p.value(QStringLiteral("port1")));
        if (removal.port2)
            json.insert(QStringLiteral("port2"), p.value(QStringLiteral("port2")));
        printJson(json);
    }
    return Success;
}

} // namespace cli
