// SPDX-License-Identifier: GPL-3.0-or-later
#include "Cli.h"
#include "Files.h"
#include "Output.h"

#include <QJsonObject>

namespace cli {

// Converts one Touchstone file to S1P, S2P or CSV in a single pass. The output format is settled
// and the output path checked before the input is read, so a bad command line fails early. The
// data then goes unchanged from readTouchstone to writeData, whose point count ends up in the JSON
// report.
int runConvert(const QStringList &args) {
    CommandParser p(
        QStringLiteral("convert"),
        QStringLiteral(
            "Reads any Touchstone file the program reads and writes it as the program writes\n"
            "S1P or S2P, or as CSV (by the extension of OUT, or --format). An S2P output keeps\n"
            "a two-port input's S12 and S22.\n"
            "\n"
            "CSV: one header row, then one row per frequency, columns:\n"
            "  frequency_hz    frequency in Hz (whole number)\n"
            "  s11_re, s11_im  S11, real and imaginary part\n"
            "  s11_db          20 log10 |S11| in dB (-inf for 0)\n"
            "  s11_phase_deg   phase of S11 in degrees, -180 to 180\n"
            "  vswr            VSWR of S11 (inf for |S11| of 1 or more)\n"
            "  z_re_ohm, z_im_ohm  impedance from S11 against 50 ohm, in ohms\n"
            "  s21_re, s21_im, s21_db, s21_phase_deg  the same for S21 (two-port input only)\n"
            "Numbers in the shortest form that reads back exactly, with a '.' point."));
    addInOut(p, QStringLiteral("Touchstone file to read"), QStringLiteral("file to write"));
    p.addOption(QStringLiteral("json"), QStringLiteral("print what was written as JSON"));
    addLenientOption(p);
    p.parse(args, 2);
    const QString in = p.positionals().at(1), out = p.positionals().at(2);
    // Must come before the read, because the format decides which parameters are kept.
    const DataFormat format = dataFormat(p, out, true);
    checkJsonBeside(p, out);
    checkWritable(out);
    // S12 and S22 are kept only for S2P, the one output here with room for them; CSV has columns
    // for S11 and S21 alone.
    const TouchstoneData data = readTouchstone(in, lenient(p), format == DataFormat::S2P);
    const int points = writeData(out, format, data);
    // Printed after the write, so the report speaks of data already handed over.
    if (p.isSet(QStringLiteral("json")))
        printJson(QJsonObject{{QStringLiteral("input"), in},
                              {QStringLiteral("output"), out},
                              {QStringLiteral("points"), points}});
    return Success;
}

} // namespace cli
