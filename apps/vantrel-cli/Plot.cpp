// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"

#include "gui/charts/Chart.h"
#include "gui/charts/ChartCatalog.h"

#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

namespace cli {

namespace {
// Draws a catalogue chart from a Touchstone file and writes it as a picture. The size, the chart
// name, the picture format and the output path are settled first, so a mistake there ends the run
// before a sweep is read. The chart's feed then decides which S-parameter must be present, and the
// sweep and an optional reference are handed to the chart together. Rendering and writing come
// last, followed by the JSON report when asked for.
QSize parseSize(const CommandParser &p) {
    if (!p.isSet(QStringLiteral("size")))
        return {600, 450};
    const QString text = p.value(QStringLiteral("size"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,5})[xX](\\d{1,5})$")).match(text);
    // Text that does not match gives an invalid QSize of -1 by -1, which the range test below
    // refuses with the same message as 99x300. Five digits at most keep toInt within range.
    const QSize size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    // Below this nothing of a chart's frame fits; above it the picture is absurd.
    if (size.width() < 100 || size.height() < 100 || size.width() > 8000 || size.height() > 8000)
        usageError(
            QStringLiteral("plot: --size: not a size from 100x100 to 8000x8000: '%1'").arg(text));
    return size;
}
} // namespace

int runPlot(const QStringList &args) {
    CommandParser p(QStringLiteral("plot"),
                    QStringLiteral("Draws one of the program's charts from a Touchstone file as "
                                   "a picture (lines between points; format by extension or "
                                   "--format)."));
    p.addPositional(QStringLiteral("FILE"),
                    QStringLiteral("Touchstone file, .s1p or .s2p (required; - reads standard "
                                   "input)"));
    p.addOption(QStringLiteral("chart"),
                QStringLiteral("chart name as the chart grid lists it, e.g. \"S21 Gain\" "
                               "(required; the names are listed below)"),
                QStringLiteral("NAME"));
    p.addOption(QStringLiteral("size"), QStringLiteral("picture size (default 600x450)"),
                QStringLiteral("WxH"));
    p.addOption(QStringLiteral("dark"), QStringLiteral("dark chart colours (default light)"));
    p.addOption(QStringLiteral("reference"),
                QStringLiteral("Touchstone file shown as reference (default none)"),
                QStringLiteral("FILE"));
    p.addOption(QStringLiteral("output"),
                QStringLiteral("picture file to write (required; - writes standard output)"),
                QStringLiteral("FILE.png"));
    p.addOption(QStringLiteral("format"),
                QStringLiteral("picture format, e.g. png (default: by the extension of --output, "
                               "png when it has none; needed for --output -)"),
                QStringLiteral("NAME"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addLenientOption(p);
    // Built from the catalogue itself, as is the list in the unknown-chart message, so a chart
    // added there shows up in both without a change here.
    p.setEpilogue(QStringLiteral("Charts:\n  ") +
                  chart_catalog::names().join(QStringLiteral("\n  ")));
    p.parse(args, 1);
    const QString name = p.required(QStringLiteral("chart"));
    const QString output = p.required(QStringLiteral("output"));
    const QSize size = parseSize(p);
    // The pointer is null for an unknown name. Later steps use it unchecked for the feed, the
    // factory and the name, so this test must stay ahead of them.
    const chart_catalog::Kind *kind = chart_catalog::find(name);
    if (!kind)
        usageError(QStringLiteral("plot: unknown chart '%1'; the charts are: %2")
                       .arg(name, chart_catalog::names().join(QStringLiteral(", "))));
    // Standard input can be read just once, so the sweep and the reference must not both come from
    // "-".
    checkStandardInputOnce({p.positionals().at(1), p.value(QStringLiteral("reference"))});
    const QByteArray format = imageFormat(p, output);
    checkJsonBeside(p, output);
    checkWritable(output);

    // True for charts drawn from S22 or S12. The same flag goes into both reads, so the reference
    // is read on the same terms as the sweep.
    const bool reversed =
        kind->feed == chart_catalog::Feed::S22 || kind->feed == chart_catalog::Feed::S12;
    const TouchstoneData sweep = readTouchstone(p.positionals().at(1), lenient(p), reversed, true);
    // S21 is refused when empty, not when it is all zeros, unlike S22 and S12 below.
    if (kind->feed == chart_catalog::Feed::S21 && sweep.s21.empty())
        failure(QStringLiteral("'%1' holds no S21 data for chart '%2'")
                    .arg(p.positionals().at(1), name));
    // A one-path measurement writes zeros there: nothing was measured.
    if (kind->feed == chart_catalog::Feed::S22 && !hasNonZero(sweep.s22))
        failure(QStringLiteral("'%1' holds no S22 data for chart '%2' (none, or only zeros)")
                    .arg(p.positionals().at(1), name));
    if (kind->feed == chart_catalog::Feed::S12 && !hasNonZero(sweep.s12))
        failure(QStringLiteral("'%1' holds no S12 data for chart '%2' (none, or only zeros)")
                    .arg(p.positionals().at(1), name));
    // Without --reference this stays empty, and its empty lists are passed to the chart all the
    // same.
    TouchstoneData reference;
    if (p.isSet(QStringLiteral("reference")))
        reference =
            readTouchstone(p.value(QStringLiteral("reference")), lenient(p), reversed, true);

    // Owns the chart until the command returns; the catalogue functions below are lent the bare
    // pointer.
    std::unique_ptr<Chart> chart(kind->create(kind->name));
    chart_catalog::applyScheme(chart.get(), p.isSet(QStringLiteral("dark")));
    chart->setDrawLines(true);
    // The order matters and the compiler cannot check it, since the lists share one type: S11 and
    // S21 of the sweep, then of the reference, then S22 before S12 for the sweep, and the same for
    // the reference.
    chart_catalog::feed(chart.get(), kind->feed, sweep.s11, sweep.s21, reference.s11, reference.s21,
                        sweep.s22, sweep.s12, reference.s22, reference.s12);
    writeImage(output, format, chart_catalog::render(chart.get(), size));
    // Reported after writeImage has returned, so the JSON appears only for a picture that was
    // written. It gives the catalogue's name for the chart, not the text typed.
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("output"), output},
                              {QStringLiteral("chart"), kind->name},
                              {QStringLiteral("width"), size.width()},
                              {QStringLiteral("height"), size.height()}});
    return Success;
}

} // namespace cli
