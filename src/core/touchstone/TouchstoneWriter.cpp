#include "touchstone/TouchstoneWriter.h"

#include "app/Logging.h"
#include "files/AtomicFile.h"
#include "rf/Decimal.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>

namespace {

const vlog::Logger logger("Vantrel.Touchstone");

#ifdef Q_OS_WIN
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

// Roomy enough for a typical line, so the text grows about once.
constexpr int kBytesPerS1PLine = 48;
constexpr int kBytesPerS2PLine = 96;

void appendHeader(QByteArray &out) {
    out.append("# Hz S RI R 50");
    out.append(kLineEnd);
}

void appendFrequency(QByteArray &out, int64_t freqHz) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, freqHz);
    out.append(buf, int(res.ptr - buf));
}

void appendValue(QByteArray &out, double value) {
    const std::string text = plain_decimal(value);
    out.append(' ');
    out.append(text.data(), int(text.size()));
}

bool fail(const QString &reason, QString *error) {
    logger.exception(QStringLiteral("Error during file export: %1").arg(reason), QString());
    if (error)
        *error = reason;
    return false;
}

bool nothingStored(QString *error) {
    const QString message = QStringLiteral("No data stored, nothing written.");
    logger.warning(message);
    if (error)
        *error = message;
    return false;
}

} // namespace

QByteArray s1p_text(const DatapointList &s11) {
    QByteArray out;
    out.reserve(int(s11.size()) * kBytesPerS1PLine + 32);
    appendHeader(out);
    for (size_t i = 0; i < s11.size(); ++i) {
        const Datapoint &p = s11[i];
        if (i > 0 && p.freq == s11[i - 1].freq)
            continue;
        appendFrequency(out, p.freq);
        appendValue(out, p.re);
        appendValue(out, p.im);
        out.append(kLineEnd);
    }
    return out;
}

QByteArray s2p_text(const DatapointList &s11, const DatapointList &s21) {
    QByteArray out;
    out.reserve(int(s11.size()) * kBytesPerS2PLine + 32);
    appendHeader(out);
    const size_t n = std::min(s11.size(), s21.size());
    for (size_t i = 0; i < n; ++i) {
        const Datapoint &p = s11[i];
        if (i > 0 && p.freq == s11[i - 1].freq)
            continue;
        appendFrequency(out, p.freq);
        appendValue(out, p.re);
        appendValue(out, p.im);
        appendValue(out, s21[i].re);
        appendValue(out, s21[i].im);
        out.append(" 0 0 0 0");
        out.append(kLineEnd);
    }
    return out;
}

bool write_touchstone(const QString &path, const QByteArray &text, QString *error) {
    logger.debug(QStringLiteral("Opening %1 for writing").arg(path));
    AtomicFile file(path);
    if (!file.open())
        return fail(file.errorString(), error);
    logger.debug(QStringLiteral("Writing file"));
    if (!file.write(text) || !file.commit())
        return fail(file.errorString(), error);
    logger.debug(QStringLiteral("File written"));
    return true;
}

bool write_s1p(const QString &path, const DatapointList &s11, QString *error) {
    if (s11.empty())
        return nothingStored(error);
    return write_touchstone(path, s1p_text(s11), error);
}

bool write_s2p(const QString &path, const DatapointList &s11, const DatapointList &s21,
               QString *error) {
    if (s11.empty() || s21.empty())
        return nothingStored(error);
    if (s21.size() < s11.size())
        return fail(QStringLiteral("S21 data has fewer points (%1) than S11 data (%2)")
                        .arg(s21.size())
                        .arg(s11.size()),
                    error);
    return write_touchstone(path, s2p_text(s11, s21), error);
}
