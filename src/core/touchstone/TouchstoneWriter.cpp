// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/TouchstoneWriter.h"

#include "core/files/AtomicFile.h"
#include "core/log/Logging.h"
#include "core/rf/Decimal.h"
#include "core/touchstone/ParallelChunks.h"

#include <QtGlobal>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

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
// Longest possible line: a frequency, eight values and the line end.
constexpr size_t kMaxLineBytes = 24 + 8 * (1 + size_t(kPlainDecimalMaxChars)) + 16;
// Lines are made in blocks of about this size and handed on whole.
constexpr size_t kBlockBytes = 1 << 20;
constexpr char kHeader[] = "# Hz S RI R 50";

// Copies n bytes and returns the position after them, so calls chain along the buffer. Nothing
// here checks for space: makeText must keep room for a whole line.
char *put(char *out, const char *text, size_t n) {
    std::memcpy(out, text, n);
    return out + n;
}

char *putValue(char *out, double value) {
    *out++ = ' ';
    return plain_decimal_to(out, value);
}

char *putLineStart(char *out, const Datapoint &p) {
    // to_chars writes no terminating zero; the returned pointer alone marks where the number ends.
    out = std::to_chars(out, out + 24, p.freq).ptr;
    out = putValue(out, p.re);
    return putValue(out, p.im);
}

// The lists a file is made of; S12 and S22 are written as zeros when absent.
struct Lists {
    const DatapointList &s11;
    const DatapointList &s21;
    const DatapointList *s12 = nullptr;
    const DatapointList *s22 = nullptr;
};

char *s1pLine(char *out, const Lists &l, size_t i) {
    out = putLineStart(out, l.s11[i]);
    return put(out, kLineEnd, sizeof kLineEnd - 1);
}

char *s2pLine(char *out, const Lists &l, size_t i) {
    out = putLineStart(out, l.s11[i]);
    out = putValue(out, l.s21[i].re);
    out = putValue(out, l.s21[i].im);
    if (l.s12 && l.s22) {
        out = putValue(out, (*l.s12)[i].re);
        out = putValue(out, (*l.s12)[i].im);
        out = putValue(out, (*l.s22)[i].re);
        out = putValue(out, (*l.s22)[i].im);
    } else {
        out = put(out, " 0 0 0 0", 8);
    }
    return put(out, kLineEnd, sizeof kLineEnd - 1);
}

// Lines in one chunk of a large file's text, formatted by one thread.
constexpr size_t kChunkPoints = 4096;
// Typical bytes a point, to tell a large file from a small one.
constexpr size_t kTypicalPointBytes = 160;

// The lines of points [from, to): a point of the same frequency as the one before it is left
// out.
template <typename Line>
char *makeLines(char *out, const Lists &lists, size_t from, size_t to, Line line) {
    const DatapointList &s11 = lists.s11;
    for (size_t i = from; i < to; ++i) {
        if (i > 0 && s11[i].freq == s11[i - 1].freq)
            continue;
        out = line(out, lists, i);
    }
    return out;
}

// Makes the text of the first `n` points, header first, and hands it to `sink(data, size)` in
// blocks of whole lines, in order; false as soon as the sink fails. A large text is made a few
// chunks at a time, each on its own thread, so at most those chunks are held.
template <typename Line, typename Sink>
bool makeText(const Lists &lists, size_t n, Line line, Sink sink) {
    const size_t threads = ParallelChunks::chunksFor(n * kTypicalPointBytes);
    if (threads == 1) {
        // One buffer of about kBlockBytes, reused.
        std::vector<char> block(std::min(kBlockBytes, n * kMaxLineBytes + 64) + kMaxLineBytes);
        char *const first = block.data();
        char *out = put(first, kHeader, sizeof kHeader - 1);
        out = put(out, kLineEnd, sizeof kLineEnd - 1);
        for (size_t i = 0; i < n; ++i) {
            out = makeLines(out, lists, i, i + 1, line);
            if (size_t(out - first) >= kBlockBytes) {
                if (!sink(first, qint64(out - first)))
                    return false;
                out = first;
            }
        }
        return out == first || sink(first, qint64(out - first));
    }
    // Rounds of one chunk a thread; the chunks of one round are handed on while the next
    // round's are made, in the other half of the buffers.
    const size_t chunkPoints =
        ParallelChunks::forcedChunks() > 0 ? std::max<size_t>(1, n / threads + 1) : kChunkPoints;
    const size_t room = std::min(chunkPoints, n) * kMaxLineBytes + sizeof kHeader + 16;
    std::vector<std::unique_ptr<char[]>> buffers(2 * threads);
    std::vector<char *> ends(2 * threads);
    // Left uninitialised: only the bytes a chunk writes are touched.
    for (std::unique_ptr<char[]> &b : buffers)
        b.reset(new char[room]);
    bool written = true;
    auto handOn = [&](size_t half) {
        for (size_t k = half * threads; k < (half + 1) * threads && written; ++k) {
            char *const b = buffers[k].get();
            written = ends[k] == b || sink(b, qint64(ends[k] - b));
        }
    };
    const size_t perRound = threads * chunkPoints;
    const size_t rounds = std::max<size_t>(1, (n + perRound - 1) / perRound);
    for (size_t r = 0; r <= rounds && written; ++r) {
        const size_t half = r % 2;
        // Task 0 hands on the round before; tasks 1.. make this round's chunks.
        auto work = [&](size_t task) {
            if (task == 0) {
                if (r > 0)
                    handOn(1 - half);
                return;
            }
            const size_t k = task - 1;
            char *out = buffers[half * threads + k].get();
            if (r == 0 && k == 0) {
                out = put(out, kHeader, sizeof kHeader - 1);
                out = put(out, kLineEnd, sizeof kLineEnd - 1);
            }
            const size_t from = std::min(n, r * perRound + k * chunkPoints);
            ends[half * threads + k] =
                makeLines(out, lists, from, std::min(n, from + chunkPoints), line);
        };
        ParallelChunks::run(r == rounds ? 1 : threads + 1, work);
    }
    return written;
}

template <typename Line>
QByteArray textOf(const Lists &lists, size_t n, Line line, int bytesPerLine) {
    QByteArray out;
    out.reserve(int(std::min<size_t>(n * size_t(bytesPerLine) + 32, size_t(INT_MAX / 2))));
    makeText(lists, n, line, [&out](const char *data, qint64 size) {
        out.append(data, int(size));
        return true;
    });
    return out;
}

// Returns false in every case so that callers can report and leave in one statement. The reason is
// logged even when the caller passed no error pointer.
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

size_t touchstone_point_count(const DatapointList &s11) {
    size_t n = 0;
    for (size_t i = 0; i < s11.size(); ++i)
        if (i == 0 || s11[i].freq != s11[i - 1].freq)
            ++n;
    return n;
}

QByteArray s1p_text(const DatapointList &s11) {
    return textOf({s11, s11}, s11.size(), s1pLine, kBytesPerS1PLine);
}

QByteArray s2p_text(const DatapointList &s11, const DatapointList &s21) {
    return textOf({s11, s21}, std::min(s11.size(), s21.size()), s2pLine, kBytesPerS2PLine);
}

QByteArray s2p_text(const DatapointList &s11, const DatapointList &s21, const DatapointList &s12,
                    const DatapointList &s22) {
    const size_t n = std::min({s11.size(), s21.size(), s12.size(), s22.size()});
    return textOf({s11, s21, &s12, &s22}, n, s2pLine, kBytesPerS2PLine);
}

bool s1p_blocks(const DatapointList &s11, const TextSink &sink) {
    return makeText({s11, s11}, s11.size(), s1pLine, sink);
}

bool s2p_blocks(const DatapointList &s11, const DatapointList &s21, const TextSink &sink) {
    return makeText({s11, s21}, std::min(s11.size(), s21.size()), s2pLine, sink);
}

bool s2p_blocks(const DatapointList &s11, const DatapointList &s21, const DatapointList &s12,
                const DatapointList &s22, const TextSink &sink) {
    const size_t n = std::min({s11.size(), s21.size(), s12.size(), s22.size()});
    return makeText({s11, s21, &s12, &s22}, n, s2pLine, sink);
}

namespace {

// Writes the text through the atomic writer block by block, never holding all of it.
template <typename Line>
bool writeText(const QString &path, const Lists &lists, size_t n, Line line, QString *error) {
    logger.debug(QStringLiteral("Opening %1 for writing").arg(path));
    AtomicFile file(path);
    if (!file.open())
        return fail(file.errorString(), error);
    logger.debug(QStringLiteral("Writing file"));
    const bool written = makeText(
        lists, n, line, [&file](const char *data, qint64 size) { return file.write(data, size); });
    if (!written || !file.commit())
        return fail(file.errorString(), error);
    logger.debug(QStringLiteral("File written"));
    return true;
}

} // namespace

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
    return writeText(path, {s11, s11}, s11.size(), s1pLine, error);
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
    return writeText(path, {s11, s21}, s11.size(), s2pLine, error);
}

bool write_s2p(const QString &path, const DatapointList &s11, const DatapointList &s21,
               const DatapointList &s12, const DatapointList &s22, QString *error) {
    if (s11.empty() || s21.empty())
        return nothingStored(error);
    const size_t fewest = std::min({s21.size(), s12.size(), s22.size()});
    if (fewest < s11.size())
        return fail(QStringLiteral("S21, S12 or S22 data has fewer points (%1) than S11 data (%2)")
                        .arg(fewest)
                        .arg(s11.size()),
                    error);
    return writeText(path, {s11, s21, &s12, &s22}, s11.size(), s2pLine, error);
}
