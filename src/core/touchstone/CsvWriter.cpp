// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/CsvWriter.h"

#include "core/files/AtomicFile.h"
#include "core/log/Logging.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Turns sweeps into comma-separated text and writes that to a file. The rows are built in one
// place, csv_blocks, which passes them to a sink in blocks. csv_text is a sink that joins the
// blocks in memory, and write_csv refuses an empty sweep before it hands the joined text to the
// file writer.
const vlog::Logger logger(QStringLiteral("Vantrel.Touchstone"));
constexpr double kPi = 3.14159265358979323846;

void appendNumber(QByteArray &out, double value) {
    if (std::isinf(value)) {
        out.append(value > 0 ? "inf" : "-inf");
        return;
    }
    // A spreadsheet shows "-0" as it stands; a zero has no sign to tell.
    if (value == 0.0)
        value = 0.0;
    // The shortest text of a double takes at most 24 characters ("-1.7976931348623157e+308"), so
    // the conversion cannot run out of room and its error code needs no check.
    char buffer[64];
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, int(res.ptr - buffer));
}

double magnitudeDb(const Datapoint &p) {
    const double mag = std::hypot(p.re, p.im);
    // A magnitude of 0.1 gives -20 dB; zero has no logarithm and is given as -inf.
    return mag > 0 ? 20.0 * std::log10(mag) : -std::numeric_limits<double>::infinity();
}

double phaseDegrees(const Datapoint &p) { return std::atan2(p.im, p.re) * 180.0 / kPi; }

} // namespace

double csv_vswr(const Datapoint &p) {
    // The ratio (1 + m) / (1 - m) has no finite value at m = 1 and turns negative above it, so re
    // = 1, im = 0 already gives inf.
    if (std::hypot(p.re, p.im) >= 1.0)
        return std::numeric_limits<double>::infinity();
    return p.vswr();
}

bool csv_blocks(const DatapointList &s11, const DatapointList &s21,
                const std::function<bool(const char *, qint64)> &sink) {
    constexpr int kBlockBytes = 1 << 20;
    // Decided once for the header and all rows, so every row has as many columns as the header.
    // The size test also keeps s21[i] within its list in the loop below.
    const bool twoPort = !s21.empty() && s21.size() >= s11.size();
    QByteArray out;
    // A block is handed over only after the row that takes it past the limit, so the extra 1024
    // bytes hold the end of that row without a reallocation.
    out.reserve(kBlockBytes + 1024);
    out.append("frequency_hz,s11_re,s11_im,s11_db,s11_phase_deg,vswr,z_re_ohm,z_im_ohm");
    if (twoPort)
        out.append(",s21_re,s21_im,s21_db,s21_phase_deg");
    out.append('\n');
    for (size_t i = 0; i < s11.size(); ++i) {
        const Datapoint &p = s11[i];
        const std::complex<double> z = p.impedance();
        out.append(QByteArray::number(qlonglong(p.freq)));
        for (const double v :
             {p.re, p.im, magnitudeDb(p), phaseDegrees(p), csv_vswr(p), z.real(), z.imag()}) {
            out.append(',');
            appendNumber(out, v);
        }
        if (twoPort) {
            const Datapoint &t = s21[i];
            for (const double v : {t.re, t.im, magnitudeDb(t), phaseDegrees(t)}) {
                out.append(',');
                appendNumber(out, v);
            }
        }
        out.append('\n');
        // Tested after the line end has been added, so a block never cuts a row in two.
        if (out.size() >= kBlockBytes) {
            if (!sink(out.constData(), out.size()))
                return false;
            // Resizing to 0 keeps the reserved room for the next block, where clear() would give
            // it up.
            out.resize(0);
        }
    }
    // Nothing is left when the last row has just completed a block; the sink is then not called
    // with an empty one.
    return out.isEmpty() || sink(out.constData(), out.size());
}

QByteArray csv_text(const DatapointList &s11, const DatapointList &s21) {
    const bool twoPort = !s21.empty() && s21.size() >= s11.size();
    QByteArray out;
    // Only an estimate to avoid regrowing: 101 two-port points reserve 101 * 260 + 160 = 26420
    // bytes, and longer text still fits by growing.
    out.reserve(int(s11.size()) * (twoPort ? 260 : 160) + 160);
    csv_blocks(s11, s21, [&out](const char *data, qint64 size) {
        out.append(data, int(size));
        return true;
    });
    return out;
}

bool write_csv(const QString &path, const DatapointList &s11, const DatapointList &s21,
               QString *error) {
    if (s11.empty()) {
        if (error)
            *error = QStringLiteral("No data stored, nothing written.");
        logger.warning(QStringLiteral("No data stored, nothing written."));
        return false;
    }
    if (!s21.empty() && s21.size() < s11.size())
        logger.warning(QStringLiteral("S21 has fewer points than S11 (%1 < %2): written without it")
                           .arg(s21.size())
                           .arg(s11.size()));
    QString failure;
    if (!files::write_file(path, csv_text(s11, s21), &failure)) {
        logger.error(QStringLiteral("Error during file export: %1").arg(failure));
        if (error)
            *error = failure;
        return false;
    }
    return true;
}
