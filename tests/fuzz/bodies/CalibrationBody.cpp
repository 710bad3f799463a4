// SPDX-License-Identifier: GPL-3.0-or-later
// Any file handed to the calibration reader: the report agrees with what was read, and a
// one-port valid result written and read again gives the same notes and the same data sets,
// bit for bit.
#include "FuzzTargets.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFile.h"

#include <QFile>

#include <cstring>

namespace {

// Frequencies are compared with !=, but re and im by their bytes. A NaN therefore equals the same
// NaN, and 0.0 differs from -0.0, where == on the doubles would say the opposite.
bool sameBits(const DatapointList &a, const DatapointList &b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].freq != b[i].freq || std::memcmp(&a[i].re, &b[i].re, sizeof(double)) != 0 ||
            std::memcmp(&a[i].im, &b[i].im, sizeof(double)) != 0)
            return false;
    return true;
}

// Truncate drops whatever an earlier run left under this path, so a shorter input keeps no tail of
// the longer one. The file is closed when the QFile goes out of scope, so its bytes are written
// out before the reader opens the path.
void writeFile(const QString &path, const uint8_t *data, size_t size) {
    QFile file(path);
    fuzz_check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input");
    fuzz_check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
               "cannot write the input");
}

} // namespace

int fuzz_calibration(const uint8_t *data, size_t size) {
    fuzz_quiet();
    const QString dir = QString::fromStdString(fuzz_scratch_dir());
    const QString input = dir + QStringLiteral("/input.cal");
    writeFile(input, data, size);

    Calibration cal;
    const CalibrationLoadReport report = CalibrationFile::load(cal, input);
    // This must hold for any bytes at all, an empty file included: content that makes no sense may
    // not be reported as a failed read.
    fuzz_check(report.readToEnd && report.failure.isEmpty(), "a short file not read to its end");
    fuzz_check(cal.source == QLatin1String("input.cal"), "source is not the file's name");
    // With the next check, this ties the three one-port lists to the count of data lines: 3 data
    // lines must give 3 points each in short, open and load.
    fuzz_check(cal.s11short.size() == size_t(report.dataLines), "data lines and points differ");
    fuzz_check(cal.s11open.size() == cal.s11short.size() &&
                   cal.s11load.size() == cal.s11short.size(),
               "short, open and load differ in length");
    // Through and isolation may be shorter than short but must match each other: 3 short points
    // with 2 through and 2 isolation pass, 2 through with 1 isolation do not.
    fuzz_check(cal.s21through.size() == cal.s21isolation.size() &&
                   cal.s21through.size() <= cal.s11short.size(),
               "through and isolation differ, or exceed short");
    fuzz_check(report.skippedLines >= 0, "negative skipped lines");
    // Indexing open and load with short's index relies on the equal lengths checked above, since
    // fuzz_check does not return on a failure.
    for (size_t i = 0; i < cal.s11short.size(); ++i)
        fuzz_check(cal.s11open[i].freq == cal.s11short[i].freq &&
                       cal.s11load[i].freq == cal.s11short[i].freq,
                   "one line's points differ in frequency");
    (void)report.warningText();

    if (!cal.isValid1Port())
        return 0;
    const QString copy = dir + QStringLiteral("/copy.cal");
    QString error;
    fuzz_check(CalibrationFile::save(cal, copy, &error),
               "a valid calibration could not be saved: " + error.toStdString());
    Calibration back;
    // Reading into a fresh object keeps cal's values from hiding something the saved file lost.
    const CalibrationLoadReport again = CalibrationFile::load(back, copy);
    fuzz_check(again.readToEnd && again.skippedLines == 0, "a saved file does not read cleanly");
    fuzz_check(back.notes == cal.notes, "notes changed on the round trip");
    fuzz_check(sameBits(back.s11short, cal.s11short) && sameBits(back.s11open, cal.s11open) &&
                   sameBits(back.s11load, cal.s11load),
               "one-port data changed on the round trip");
    // The choice follows cal, not what came back. If cal holds some through points without being
    // valid for two ports, the copy must still come back with both lists empty.
    if (cal.isValid2Port())
        fuzz_check(sameBits(back.s21through, cal.s21through) &&
                       sameBits(back.s21isolation, cal.s21isolation),
                   "two-port data changed on the round trip");
    else
        fuzz_check(back.s21through.empty() && back.s21isolation.empty(),
                   "one-port calibration saved with two-port data");
    return 0;
}
