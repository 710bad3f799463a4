// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/touchstone/Touchstone.h"

#include "core/files/BoundedLines.h"
#include "core/files/InputFile.h"
#include "core/log/Logging.h"
#include "core/touchstone/NumberText.h"
#include "core/touchstone/ParallelChunks.h"
#include "core/touchstone/Renormalise.h"
#include "core/touchstone/TextSource.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

const vlog::Logger logger("Vantrel.Touchstone");

constexpr double kDegree = 3.14159265358979323846 / 180.0;
// A data line holds at most four value pairs (S11, S21, S12, S22).
constexpr size_t kMaxValues = 8;

// Space, tab, LF, VT, FF and CR: one compare and one bit test per character.
constexpr uint64_t kBlanks = (uint64_t(1) << ' ') | (uint64_t(1) << '\t') | (uint64_t(1) << '\n') |
                             (uint64_t(1) << '\v') | (uint64_t(1) << '\f') | (uint64_t(1) << '\r');
bool isBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= ' ' && ((kBlanks >> u) & 1) != 0;
}

// Asks for huge pages over a list's reserved room: only a hint, nothing is touched.
void adviseHugePages(const void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t last = (begin + bytes) & ~(kHuge - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Has the kernel map the next pages of a list in one call before they are filled: on a
// virtual machine each first touch of a 4 kB page costs microseconds, which made the page
// faults of a 50 MB file's lists cost more than reading its numbers. Done a chunk at a time as
// the list grows, so room reserved for lines that turn out to be comments is never made
// resident.
constexpr size_t kPrefaultChunkBytes = size_t(4) << 20;
void prefaultAhead(const void *data, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t from = (begin + page - 1) & ~(page - 1);
    const uintptr_t to = (begin + bytes) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

std::string_view trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The line starting at `pos` without its end (LF, CR LF or CR); moves `pos` past it.
std::string_view nextLine(std::string_view text, size_t &pos, files::LineEndFinder &ends) {
    const size_t start = pos;
    const char *base = text.data();
    const size_t end = size_t(ends.next(base + start, base + text.size()) - base);
    pos = end;
    if (pos < text.size()) {
        if (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n')
            ++pos;
        ++pos;
    }
    return text.substr(start, end - start);
}

// Room for one window of a file's text; none for text in memory, which is read in place.
class Room {
public:
    char *get(const TextSource &source, size_t bytes) {
        if (source.inMemory())
            return nullptr;
        if (bytes > size_) {
            data_.reset();
            data_.reset(new char[bytes]);
            size_ = bytes;
        }
        return data_.get();
    }

private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
};

constexpr size_t kNotFound = std::numeric_limits<size_t>::max();

// Where the first line end at or after `from` in `text` ends (after an LF, a CR LF or a lone
// CR); kNotFound when none does, or when a CR is the last byte and more text follows.
size_t lineEndIn(std::string_view text, size_t from, bool atEnd) {
    if (from >= text.size())
        return kNotFound;
    const char *base = text.data();
    const void *lf = std::memchr(base + from, '\n', text.size() - from);
    const size_t lfAt = lf ? size_t(static_cast<const char *>(lf) - base) : text.size();
    const void *cr = std::memchr(base + from, '\r', lfAt - from);
    if (!cr)
        return lf ? lfAt + 1 : kNotFound;
    const size_t crAt = size_t(static_cast<const char *>(cr) - base);
    if (crAt + 1 < text.size())
        return crAt + 1 + (text[crAt + 1] == '\n' ? 1 : 0);
    return atEnd ? crAt + 1 : kNotFound;
}

// The text of [pos, cut) where `cut` follows the first line end at or after `target` in
// [pos, end); where none comes within kMaxLineBytes + 2 bytes of `target`, the text cuts a line
// that is too long anyway. Reads a little past `target` first, more only for long lines. False
// when the source was cut short.
bool readToLineEnd(const TextSource &source, size_t pos, size_t target, size_t end, Room &room,
                   std::string_view &text) {
    constexpr size_t kLookBytes = size_t(4) << 10;
    end = std::min(end, source.size());
    target = std::min(std::max(target, pos), end);
    const size_t limit = std::min(end, target + size_t(files::kMaxLineBytes) + 2);
    size_t want = std::min(limit, target + kLookBytes) - pos;
    for (;;) {
        const std::string_view got = source.read(pos, want, room.get(source, want));
        if (got.size() < want)
            return false;
        const size_t cut = lineEndIn(got, target - pos, pos + want == end);
        if (cut != kNotFound) {
            text = got.substr(0, cut);
            return true;
        }
        if (pos + want >= limit) {
            text = got;
            return true;
        }
        want = std::min(limit - pos, want * 2);
    }
}

// A place at or after `at` where [.., place) ends with a line end, found within a line's
// length (see readToLineEnd); `end` when `at` reaches it or the source was cut short.
size_t afterLineEnd(const TextSource &source, size_t at, size_t end) {
    if (at >= end)
        return end;
    Room room;
    std::string_view text;
    return readToLineEnd(source, at, at, end, room, text) ? at + text.size() : end;
}

// The lines of [pos, end) of a source a window at a time, each window ending at a line end: no
// search runs far ahead of the line read, and a file is held a window (or a long line) at a
// time. Where the source is cut short the lines end.
class LineCursor {
public:
    LineCursor(const TextSource &source, size_t pos, size_t end)
        : source_(source)
        , pos_(pos)
        , end_(std::min(end, source.size()))
        , windowStart_(pos)
        , windowEnd_(pos) {}

    bool more() const { return pos_ < end_; }
    size_t pos() const { return pos_; }
    std::string_view next() {
        if (pos_ >= windowEnd_) {
            if (!readToLineEnd(source_, pos_, pos_ + kWindowBytes, end_, room_, window_)) {
                window_ = {};
                end_ = pos_;
            }
            windowStart_ = pos_;
            windowEnd_ = pos_ + window_.size();
            ends_.reset();
        }
        size_t at = pos_ - windowStart_;
        const std::string_view line = nextLine(window_, at, ends_);
        pos_ = windowStart_ + at;
        return line;
    }

private:
    static constexpr size_t kWindowBytes = size_t(128) << 10;
    const TextSource &source_;
    size_t pos_;
    size_t end_;
    size_t windowStart_;
    size_t windowEnd_;
    std::string_view window_;
    Room room_;
    files::LineEndFinder ends_;
};

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Splits at runs of white space: the first field into `first`, up to kMaxValues further fields
// into `values`. Returns the number of further fields, counting those not stored.
size_t splitFields(std::string_view s, std::string_view *first, std::string_view *values) {
    size_t count = 0;
    size_t i = 0;
    bool haveFirst = false;
    while (i < s.size()) {
        while (i < s.size() && isBlank(s[i]))
            ++i;
        if (i == s.size())
            break;
        const size_t start = i;
        while (i < s.size() && !isBlank(s[i]))
            ++i;
        const std::string_view field = s.substr(start, i - start);
        if (!haveFirst) {
            *first = field;
            haveFirst = true;
        } else {
            if (count < kMaxValues)
                values[count] = field;
            ++count;
        }
    }
    return count;
}

// Frequency field times the unit factor, rounded to whole Hz (ties to even).
bool frequencyHz(std::string_view field, int64_t factor, int64_t *out) {
    double value = 0;
    if (!touchstone_text::parse_double(field, &value))
        return false;
    const double hz = std::nearbyint(value * double(factor));
    if (!(hz >= -9223372036854775808.0 && hz < 9223372036854775808.0))
        return false;
    *out = int64_t(hz);
    return true;
}

// One pass over a well-formed data line: the frequency and exactly `count` values, each field
// read where it is found. False on anything else (the general path then names the fault); where
// it succeeds, the results equal those of splitFields, frequencyHz and parse_double.
bool fastFields(std::string_view body, int64_t factor, size_t count, int64_t *freq,
                double *values) {
    const char *p = body.data();
    const char *const end = p + body.size();
    auto field = [&](double *out) {
        while (p < end && isBlank(*p))
            ++p;
        if (p == end)
            return false;
        const char *start = p;
        if (*start == '+' && start + 1 < end && start[1] != '-' && start[1] != '+')
            ++start;
        const auto res = std::from_chars(start, end, *out);
        if (res.ec != std::errc() || (res.ptr != end && !isBlank(*res.ptr)))
            return false;
        p = res.ptr;
        return true;
    };
    double f = 0;
    if (!field(&f))
        return false;
    const double hz = std::nearbyint(f * double(factor));
    if (!(hz >= -9223372036854775808.0 && hz < 9223372036854775808.0))
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!field(&values[i]))
            return false;
    while (p < end && isBlank(*p))
        ++p;
    if (p != end)
        return false;
    *freq = int64_t(hz);
    return true;
}

} // namespace

std::function<void()> Touchstone::betweenPasses;

Touchstone::Touchstone(const QString &filename_)
    : filename(filename_) {}

const DatapointList &Touchstone::s(const QString &name) const {
    static const DatapointList none;
    static const char *const names[] = {"11", "21", "12", "22"};
    for (size_t i = 0; i < sdata.size(); ++i)
        if (name == QLatin1String(names[i]))
            return sdata[i];
    return none;
}

// The state of one load or loads.
struct Touchstone::Parse {
    enum class Stage { Comments, Data } stage = Stage::Comments;
    enum class Form { RealImag, MagAngle, DbAngle } form = Form::MagAngle;
    int64_t factor = 1;
    // Conversion to S at 50 ohm, when the file holds other parameters or another reference.
    bool convert = false;
    renormalise::Kind kind = renormalise::Kind::S;
    int64_t previous = 0;
    bool reorder = false;
    // The last data line's frequency and values: a repeat of the frequency with other values
    // cannot be written back (the writers keep one line per frequency), so it is refused.
    bool haveLast = false;
    int64_t lastFreq = 0;
    std::array<std::complex<double>, 4> lastPoints{};
    size_t expected = 0;
    bool haveExpected = false;
    bool warnings = false;
    // Size of the whole text, to size the lists once from the first data line.
    qint64 textBytes = 0;
    QString failure;
    // The comments kept (and logged); the rest are only counted.
    std::optional<BoundedLines> comments;
    // The line to blame for `failure` when it is not the line being read (0: that line).
    qint64 failureLine = 0;
    qint64 lineNumber = 0;
    qint64 dataLines = 0;
    // Per list, the size at which the next chunk of its reserved room is mapped.
    std::array<size_t, 4> prefaultAt{};
    // Read in parallel chunks, whose room the threads map together.
    bool parallel = false;
    // List sizes before this read, so a file that cannot be read as it is leaves none of its
    // points behind.
    std::array<size_t, 4> sizesBefore{};
    // A noise-parameter block after two-port data: skipped to the end.
    bool noise = false;
    // A file of more than two ports: the values of its first frequency are being counted.
    bool multiPort = false;
    size_t multiPortValues = 0;
    qint64 multiPortLine = 0;
    // Only suspected (a second line without a frequency): confirmed when the first frequency
    // holds 2 N^2 values, N >= 3; else it was a damaged line, reported as such.
    bool multiPortSuspected = false;
    QString damagedLine;
    // HFSS notes: data not renormalised, per-port impedances given in comments.
    bool notRenormalised = false;
    bool portImpedances = false;
};

bool Touchstone::load() {
    logger.info(QStringLiteral("Attempting to open file %1").arg(filename));
    QFile file(filename);
    // The line reader reads large blocks itself; QIODevice's buffer would only copy them.
    // Opening a FIFO would wait for a writer; a directory opens but reads nothing.
    QString failure = files::unreadable_reason(filename);
    if (failure.isEmpty() && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        failure = file.errorString();
    if (!failure.isEmpty()) {
        logger.exception(QStringLiteral("Failed to open %1: %2").arg(filename, failure), {});
        failure_ = failure;
        failureLine_ = 0;
        return false;
    }

    Parse parse;
    begin(parse);
    parse.textBytes = file.size();
    // A large file is read in chunks at once, each thread reading its part with pread: no
    // mapping, so a file cut short by another program ends the read, not the process.
    if (parse.textBytes > 0 && ParallelChunks::chunksFor(size_t(parse.textBytes)) > 1)
        return loadInChunks(parse, file);
    files::LineReader reader(file);
    std::string_view line;
    for (;;) {
        switch (reader.next(&line)) {
        case files::LineReader::Status::Line:
            if (!parseLine(parse, line, reader.lineNumber()))
                return false;
            continue;
        case files::LineReader::Status::TooLong:
            return stop(parse, files::too_long_message(reader.lineNumber()), reader.lineNumber());
        case files::LineReader::Status::Error:
            logger.exception(
                QStringLiteral("Failed to open %1: %2").arg(filename, file.errorString()), {});
            failure_ = file.errorString();
            failureLine_ = reader.lineNumber();
            return false;
        case files::LineReader::Status::End:
            return end(parse);
        }
    }
}

bool Touchstone::loads(std::string_view text) {
    Parse parse;
    begin(parse);
    parse.textBytes = qint64(text.size());
    return parseText(parse, TextSource(text));
}

bool Touchstone::loadInChunks(Parse &parse, QFile &file) {
    const int fd = file.handle();
    struct stat before {};
    const bool known = ::fstat(fd, &before) == 0;
    const TextSource source(fd, size_t(parse.textBytes));
    const bool read = parseText(parse, source);
    struct stat after {};
    const bool same = known && ::fstat(fd, &after) == 0 && after.st_size == before.st_size &&
                      after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                      after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                      after.st_size == parse.textBytes;
    if (!source.cutShort() && same)
        return read;
    // Its lines may come from two versions of the file: none of them stays.
    for (size_t k = 0; k < sdata.size(); ++k)
        sdata[k].resize(parse.sizesBefore[k]);
    droppedLines_ = 0;
    firstDroppedLine_ = 0;
    notices_.clear();
    held_ = {};
    const QString failure = source.error() != 0
                                ? QString::fromLocal8Bit(std::strerror(source.error()))
                                : QStringLiteral("The file changed while it was read");
    logger.exception(QStringLiteral("Failed to open %1: %2").arg(filename, failure), {});
    failure_ = failure;
    failureLine_ = 0;
    return false;
}

// The part of the file between two line ends that one thread reads, and what it found there.
struct Touchstone::Chunk {
    size_t begin = 0;
    size_t end = 0;
    // Where the plain lines ended (`end` when all were), and how many lines that was.
    size_t stop = 0;
    qint64 lines = 0;
    // Its points: `count` of them from `offset` on (past the lists' sizes before the chunks),
    // at most `room`.
    size_t offset = 0;
    size_t room = 0;
    size_t count = 0;
    int64_t firstFreq = 0;
    int64_t lastFreq = 0;
    // The last point's values, all pairs (also those of lists not kept).
    std::array<std::complex<double>, 4> lastPoints{};
    // Per list, whether a point was not zero.
    std::array<bool, 4> held{};
    // Where the points are held once a chunk before this one needed the sequential reader.
    std::array<DatapointList, 4> aside;
};

bool Touchstone::parseText(Parse &parse, const TextSource &text) {
    const size_t chunks = ParallelChunks::chunksFor(text.size());
    parse.parallel = chunks > 1;
    LineCursor lines(text, 0, text.size());
    for (qint64 number = 1; lines.more(); ++number) {
        // The first two data lines tell the pairs per line and rule out more than two ports.
        if (parse.parallel && parse.stage == Parse::Stage::Data && parse.dataLines >= 2 &&
            !parse.noise && !parse.multiPort)
            return parseChunks(parse, text, lines.pos(), number, chunks);
        const std::string_view line = lines.next();
        if (qint64(line.size()) > files::kMaxLineBytes)
            return stop(parse, files::too_long_message(number), number);
        if (!parseLine(parse, line, number))
            return false;
    }
    return end(parse);
}

bool Touchstone::parseLines(Parse &parse, const TextSource &text, size_t from, size_t to,
                            qint64 &number) {
    for (LineCursor lines(text, from, to); lines.more(); ++number) {
        const std::string_view line = lines.next();
        if (qint64(line.size()) > files::kMaxLineBytes)
            return stop(parse, files::too_long_message(number), number);
        if (!parseLine(parse, line, number))
            return false;
    }
    return true;
}

// The chunks' points are parsed in place: each chunk counts its lines, the lists grow by all
// of them at once, and each chunk fills its share; gaps left by lines that were not points
// close up as the chunks are joined in order.
bool Touchstone::parseChunks(Parse &parse, const TextSource &text, size_t pos, qint64 number,
                             size_t count) {
    std::vector<Chunk> chunks = splitChunks(text, pos, count);
    if (betweenPasses)
        betweenPasses();
    ChunkLists lists;
    if (!makeRoom(parse, chunks, lists))
        // Too little memory for them at once: the sequential reader grows the lists as it
        // goes (and fails as it would).
        return parseLines(parse, text, pos, text.size(), number) && end(parse);
    auto work = [&](size_t k) { parseChunk(parse, text, chunks[k], lists.out); };
    ParallelChunks::run(count, work);
    return joinChunks(parse, text, chunks, lists, number) && end(parse);
}

std::vector<Touchstone::Chunk> Touchstone::splitChunks(const TextSource &text, size_t pos,
                                                       size_t count) {
    std::vector<Chunk> chunks(count);
    const size_t rest = text.size() - pos;
    size_t at = pos;
    for (size_t k = 0; k < count; ++k) {
        Chunk &c = chunks[k];
        c.begin = at;
        const size_t end = k + 1 == count ? text.size() : pos + rest / count * (k + 1);
        c.end = c.stop = at = afterLineEnd(text, std::max(end, at), text.size());
    }
    // Lines that may be points: neither blank nor comments. A file of comments takes no room.
    auto countLines = [&](size_t k) {
        Chunk &c = chunks[k];
        for (LineCursor lines(text, c.begin, c.end); lines.more();) {
            const std::string_view line = trimmed(lines.next());
            if (!line.empty() && line[0] != '!')
                ++c.room;
        }
    };
    ParallelChunks::run(count, countLines);
    return chunks;
}

bool Touchstone::makeRoom(const Parse &parse, std::vector<Chunk> &chunks, ChunkLists &lists) {
    const size_t pairs = parse.expected / 2;
    const size_t count = chunks.size();
    size_t room = 0;
    for (Chunk &c : chunks) {
        c.offset = room;
        room += c.room;
    }
    // Every base first: a list that failed to grow goes back to its own size, not to 0.
    for (size_t k = 0; k < pairs; ++k)
        if (keep[k])
            lists.base[k] = sdata[k].size();
    try {
        for (size_t k = 0; k < pairs; ++k)
            if (keep[k])
                sdata[k].reserve(lists.base[k] + room);
        // Mapped by the threads together: page faults cost more than the parsing.
        auto prefault = [&](size_t part) {
            const size_t from = room * part / count, to = room * (part + 1) / count;
            for (size_t k = 0; k < pairs; ++k)
                if (keep[k])
                    prefaultAhead(sdata[k].data() + lists.base[k] + from,
                                  (to - from) * sizeof(Datapoint));
        };
        ParallelChunks::run(count, prefault);
        for (size_t k = 0; k < pairs; ++k) {
            if (!keep[k])
                continue;
            sdata[k].resize(lists.base[k] + room);
            lists.out[k] = sdata[k].data() + lists.base[k];
        }
    } catch (const std::bad_alloc &) {
        for (size_t k = 0; k < pairs; ++k)
            if (keep[k])
                sdata[k].resize(lists.base[k]);
        return false;
    }
    return true;
}

bool Touchstone::joinChunks(Parse &parse, const TextSource &text, std::vector<Chunk> &chunks,
                            const ChunkLists &lists, qint64 &number) {
    const size_t pairs = parse.expected / 2;
    const size_t count = chunks.size();
    // Points kept so far past `base`, while the chunks' points are still in place.
    size_t kept = 0;
    bool inPlace = true;
    for (size_t i = 0; i < count; ++i) {
        Chunk &c = chunks[i];
        size_t from = c.begin;
        const bool plain =
            !parse.noise && !parse.multiPort && (c.count == 0 || c.firstFreq > parse.previous);
        if (plain) {
            takeChunk(parse, c, lists, inPlace, kept);
            number += c.lines;
            from = c.stop;
        }
        if (from == c.end)
            continue;
        // The sequential reader takes the rest of this chunk: the lists end where it goes on.
        if (inPlace) {
            inPlace = false;
            setAside(parse, chunks, i + 1, lists, kept);
        }
        for (size_t k = 0; k < pairs; ++k)
            if (keep[k])
                parse.prefaultAt[k] = sdata[k].size();
        if (!parseLines(parse, text, from, c.end, number))
            return false;
    }
    if (inPlace)
        for (size_t k = 0; k < pairs; ++k)
            if (keep[k])
                sdata[k].resize(lists.base[k] + kept);
    return true;
}

void Touchstone::takeChunk(Parse &parse, Chunk &c, const ChunkLists &lists, bool inPlace,
                           size_t &kept) {
    const size_t pairs = parse.expected / 2;
    for (size_t k = 0; k < pairs; ++k) {
        if (!keep[k])
            continue;
        if (inPlace) {
            if (kept != c.offset)
                std::memmove(lists.out[k] + kept, lists.out[k] + c.offset,
                             c.count * sizeof(Datapoint));
        } else {
            sdata[k].insert(sdata[k].end(), c.aside[k].begin(), c.aside[k].end());
            DatapointList().swap(c.aside[k]);
        }
    }
    kept += c.count;
    for (size_t k = 0; k < pairs; ++k)
        held_[k] = held_[k] || c.held[k];
    if (c.count > 0) {
        parse.previous = c.lastFreq;
        parse.haveLast = true;
        parse.lastFreq = c.lastFreq;
        parse.lastPoints = c.lastPoints;
    }
    parse.dataLines += qint64(c.count);
}

void Touchstone::setAside(const Parse &parse, std::vector<Chunk> &chunks, size_t from,
                          const ChunkLists &lists, size_t kept) {
    const size_t pairs = parse.expected / 2;
    for (size_t j = from; j < chunks.size(); ++j)
        for (size_t k = 0; k < pairs; ++k)
            if (keep[k])
                chunks[j].aside[k].assign(lists.out[k] + chunks[j].offset,
                                          lists.out[k] + chunks[j].offset + chunks[j].count);
    for (size_t k = 0; k < pairs; ++k)
        if (keep[k])
            sdata[k].resize(lists.base[k] + kept);
}

void Touchstone::parseChunk(const Parse &parse, const TextSource &text, Chunk &c,
                            const std::array<Datapoint *, 4> &out) const {
    const size_t pairs = parse.expected / 2;
    LineCursor lines(text, c.begin, c.end);
    while (lines.more() && c.count < c.room) {
        const size_t start = lines.pos();
        const std::string_view raw = lines.next();
        const std::string_view line = trimmed(raw);
        if (line.empty() && qint64(raw.size()) <= files::kMaxLineBytes) {
            ++c.lines;
            continue;
        }
        int64_t freq = 0;
        double values[kMaxValues];
        std::array<renormalise::Complex, 4> points;
        if (qint64(raw.size()) > files::kMaxLineBytes || line[0] == '!' ||
            !fastFields(line.substr(0, line.find('!')), parse.factor, parse.expected, &freq,
                        values) ||
            (c.count > 0 && freq <= c.lastFreq) ||
            makePoints(parse, values, parse.expected, points) != Points::Made) {
            c.stop = start;
            return;
        }
        if (c.count == 0)
            c.firstFreq = freq;
        c.lastFreq = freq;
        c.lastPoints = points;
        ++c.lines;
        for (size_t k = 0; k < pairs; ++k) {
            c.held[k] = c.held[k] || points[k] != renormalise::Complex();
            if (out[k])
                out[k][c.offset + c.count] = Datapoint(freq, points[k].real(), points[k].imag());
        }
        ++c.count;
    }
    c.stop = lines.pos();
}

void Touchstone::begin(Parse &parse) {
    failure_.clear();
    failureLine_ = 0;
    droppedLines_ = 0;
    firstDroppedLine_ = 0;
    notices_.clear();
    held_ = {};
    parse.warnings = logger.enabled(vlog::Level::Warning);
    parse.comments.emplace(comments);
    for (size_t k = 0; k < sdata.size(); ++k)
        parse.sizesBefore[k] = sdata[k].size();
}

void Touchstone::reportLeftOut(const Parse &parse) {
    if (parse.comments->leftOut() > 0)
        logger.info(parse.comments->leftOutText(QStringLiteral("comment")));
}

bool Touchstone::stop(Parse &parse, const QString &failure, qint64 lineNumber) {
    reportLeftOut(parse);
    logger.exception(QStringLiteral("Failed to parse %1: %2").arg(filename, failure), {});
    failure_ = failure;
    failureLine_ = lineNumber;
    return false;
}

bool Touchstone::parseLine(Parse &parse, std::string_view raw, qint64 lineNumber) {
    if (lineNumber == 1 && raw.substr(0, 3) == "\xEF\xBB\xBF")
        raw.remove_prefix(3);
    const std::string_view line = trimmed(raw);
    parse.lineNumber = lineNumber;
    const bool ok = parse.stage == Parse::Stage::Comments ? parseOptionLine(parse, line)
                                                          : parseDataLine(parse, line);
    return ok || stop(parse, parse.failure, parse.failureLine > 0 ? parse.failureLine : lineNumber);
}

void Touchstone::noteComment(Parse &parse, std::string_view comment) {
    const QString text = qs(comment).toLower();
    if (text.contains(QLatin1String("not renormalized")))
        parse.notRenormalised = true;
    if (text.contains(QLatin1String("port[")) && text.contains(QLatin1Char('=')))
        parse.portImpedances = true;
}

bool Touchstone::parseOptionLine(Parse &parse, std::string_view line) {
    if (!line.empty() && line[0] == '!') {
        if (parse.comments->add(line))
            logger.info(comments.last());
        noteComment(parse, line);
        return true;
    }
    // Version 2.0 starts with a keyword line before its option line.
    if (line.size() >= 9 && qs(line.substr(0, 9)).toLower() == QLatin1String("[version]")) {
        parse.failure =
            QStringLiteral("Touchstone 2.0 files are not read yet: ") + files::quote(line);
        return false;
    }
    parse.stage = Parse::Stage::Data;
    if (!opts.parse(qs(line), &parse.failure))
        return false;
    const QString &p = opts.parameter;
    if (p == QLatin1String("z"))
        parse.kind = renormalise::Kind::Z;
    else if (p == QLatin1String("y"))
        parse.kind = renormalise::Kind::Y;
    else if (p == QLatin1String("s"))
        parse.kind = renormalise::Kind::S;
    else {
        parse.failure =
            QStringLiteral("Only S, Y and Z parameters can be read: ") + files::quote(line);
        return false;
    }
    parse.convert = parse.kind != renormalise::Kind::S || opts.resistance != 50;
    parse.factor = opts.factor();
    parse.form = opts.format == QLatin1String("ri")   ? Parse::Form::RealImag
                 : opts.format == QLatin1String("db") ? Parse::Form::DbAngle
                                                      : Parse::Form::MagAngle;
    return true;
}

// One data line; see the class comment for the failure rule.
bool Touchstone::parseDataLine(Parse &parse, std::string_view line) {
    if (line.empty())
        return true;
    if (line[0] == '!') {
        if (parse.comments->add(line) && parse.warnings)
            logger.warning(
                QStringLiteral("Comment after header: %1").arg(files::quote(comments.last())));
        noteComment(parse, line);
        return true;
    }
    if (parse.noise || parse.multiPort)
        return skipDataLine(parse, line);
    ++parse.dataLines;

    const std::string_view body = line.substr(0, line.find('!'));
    int64_t freq = 0;
    double values[kMaxValues];
    size_t count = parse.expected;
    if (parse.haveExpected && fastFields(body, parse.factor, count, &freq, values)) {
        noteFrequency(parse, line, freq);
    } else {
        const LineStep step = readFields(parse, line, body, freq, values, count);
        if (step != LineStep::Go)
            return step == LineStep::Done;
    }
    return storePoints(parse, line, freq, values, count);
}

bool Touchstone::refuseLine(Parse &parse, const char *reason, std::string_view line) {
    parse.failure = QLatin1String(reason) + files::quote(line);
    return false;
}

void Touchstone::noteFrequency(Parse &parse, std::string_view line, int64_t freq) {
    if (freq <= parse.previous) {
        if (parse.warnings)
            logger.warning(QStringLiteral("Frequency not ascending: %1").arg(files::quote(line)));
        parse.reorder = true;
    } else {
        parse.previous = freq;
    }
}

// The general path: finds which rule a line breaks, in the order the rules are told.
Touchstone::LineStep Touchstone::readFields(Parse &parse, std::string_view line,
                                            std::string_view body, int64_t &freq, double *values,
                                            size_t &count) {
    std::string_view first;
    std::string_view fields[kMaxValues];
    count = splitFields(body, &first, fields);
    if (!frequencyHz(first, parse.factor, &freq)) {
        refuseLine(parse, "Not a frequency: ", line);
        return LineStep::Failed;
    }
    // Touchstone 1.1 puts a two-port file's noise parameters (frequency and four values)
    // after its network data, starting at a frequency not above the last one.
    if (parse.haveExpected && parse.expected == kMaxValues && count == 4 &&
        freq <= parse.previous) {
        parse.noise = true;
        notices_
            << QStringLiteral("Noise parameters from line %1 on skipped").arg(parse.lineNumber);
        logger.info(notices_.last());
        return skipDataLine(parse, line) ? LineStep::Done : LineStep::Failed;
    }
    if (startsMultiPort(parse, line, count))
        return LineStep::Done;
    noteFrequency(parse, line, freq);

    const char *fault = nullptr;
    if (!parse.haveExpected) {
        if (count % 2 != 0) {
            fault = "Data values aren't pairs: ";
        } else {
            parse.expected = count;
            parse.haveExpected = true;
            reserveLists(parse, line.size(), count / 2);
        }
    } else if (count != parse.expected) {
        fault = "Inconsistent number of pairs: ";
    }
    for (size_t i = 0; !fault && i < count; ++i)
        if (!touchstone_text::parse_double(fields[i], &values[i]))
            fault = "Not a number: ";
    if (fault) {
        refuseLine(parse, fault, line);
        return LineStep::Failed;
    }
    return LineStep::Go;
}

bool Touchstone::startsMultiPort(Parse &parse, std::string_view line, size_t count) {
    // More than two ports: the first line holds 2, 3 or more than 4 pairs, or a two-port
    // looking first line is followed by a line without a frequency (an even field count).
    const bool multiPort =
        parse.haveExpected ? parse.dataLines == 2 && parse.expected == kMaxValues && count % 2 != 0
                           : count % 2 == 0 && count != 2 && count != kMaxValues;
    if (!multiPort)
        return false;
    parse.multiPort = true;
    parse.multiPortLine = parse.lineNumber;
    parse.multiPortValues = parse.haveExpected ? parse.expected + count + 1 : count;
    parse.multiPortSuspected = parse.haveExpected;
    parse.damagedLine = QStringLiteral("Inconsistent number of pairs: ") + files::quote(line);
    return true;
}

bool Touchstone::storePoints(Parse &parse, std::string_view line, int64_t freq,
                             const double *values, size_t count) {
    std::array<renormalise::Complex, 4> points;
    switch (makePoints(parse, values, count, points)) {
    case Points::Made:
        break;
    case Points::NoEquivalent:
        return refuseLine(parse, "No S-parameter equivalent: ", line);
    case Points::NotFinite:
        return notFinite(parse, line, freq);
    }
    if (parse.haveLast && freq == parse.lastFreq &&
        !std::equal(points.begin(), points.begin() + long(count / 2), parse.lastPoints.begin()))
        return refuseLine(parse, "Frequency repeated with other values: ", line);
    parse.haveLast = true;
    parse.lastFreq = freq;
    std::copy(points.begin(), points.begin() + long(count / 2), parse.lastPoints.begin());
    for (size_t k = 0; k < count / 2; ++k) {
        held_[k] = held_[k] || points[k] != renormalise::Complex();
        if (!keep[k])
            continue;
        DatapointList &list = sdata[k];
        if (list.size() >= parse.prefaultAt[k])
            prefaultNext(parse, k);
        list.emplace_back(freq, points[k].real(), points[k].imag());
    }
    return true;
}

Touchstone::Points Touchstone::makePoints(const Parse &parse, const double *values, size_t count,
                                          std::array<renormalise::Complex, 4> &points) const {
    for (size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return Points::NotFinite;
    for (size_t i = 0; i + 1 < count; i += 2) {
        const double a = values[i], b = values[i + 1];
        double re = a, im = b;
        if (parse.form != Parse::Form::RealImag) {
            const double mag = parse.form == Parse::Form::DbAngle ? std::pow(10.0, a / 20.0) : a;
            re = mag * std::cos(b * kDegree);
            im = mag * std::sin(b * kDegree);
        }
        points[i / 2] = {re, im};
    }
    if (parse.convert) {
        const double ohms = opts.resistance;
        if (count == 2) {
            points[0] = renormalise::one_port(parse.kind, points[0], ohms);
            if (!std::isfinite(points[0].real()) || !std::isfinite(points[0].imag()))
                return Points::NoEquivalent;
        } else if (!renormalise::two_port(parse.kind, points, ohms)) {
            return Points::NoEquivalent;
        }
    }
    for (size_t k = 0; k < count / 2; ++k)
        if (!std::isfinite(points[k].real()) || !std::isfinite(points[k].imag()))
            return Points::NotFinite;
    return Points::Made;
}

bool Touchstone::notFinite(Parse &parse, std::string_view line, int64_t freq) {
    if (!dropNonFinite) {
        parse.failure = QStringLiteral("Value is not a finite number: ") + files::quote(line);
        return false;
    }
    if (droppedLines_++ == 0)
        firstDroppedLine_ = parse.lineNumber;
    if (nonFiniteAsGaps) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        for (size_t k = 0; k < parse.expected / 2; ++k)
            if (keep[k])
                sdata[k].emplace_back(freq, nan, nan);
    }
    return true;
}

// A line of a noise block, or of a file with more than two ports whose first frequency's
// values are being counted.
bool Touchstone::skipDataLine(Parse &parse, std::string_view line) {
    std::string_view first;
    std::string_view fields[kMaxValues];
    const size_t count = splitFields(line.substr(0, line.find('!')), &first, fields);
    if (parse.noise) {
        if (count == 4)
            return true;
        parse.failure = QStringLiteral("Not a noise parameter line: ") + files::quote(line);
        return false;
    }
    // A line of an odd number of fields starts the next frequency: the first one is complete.
    const size_t total = count + 1;
    if (total % 2 == 0) {
        parse.multiPortValues += total;
        return true;
    }
    return refuseMultiPort(parse);
}

bool Touchstone::refuseMultiPort(Parse &parse) {
    parse.failureLine = parse.multiPortLine;
    if (parse.multiPortSuspected) {
        const size_t squared = parse.multiPortValues / 2;
        const auto ports = size_t(std::lround(std::sqrt(double(squared))));
        if (parse.multiPortValues % 2 != 0 || ports < 3 || ports * ports != squared) {
            parse.failure = parse.damagedLine;
            return false;
        }
    }
    for (size_t k = 0; k < sdata.size(); ++k)
        sdata[k].resize(parse.sizesBefore[k]);
    held_ = {};
    parse.failure = QStringLiteral("Only 1- and 2-port files can be read (this file has %1 "
                                   "values per frequency)")
                        .arg(parse.multiPortValues);
    return false;
}

// Room for as many more points as lines `lineBytes` long fit in the text, so a large file fills
// its lists without regrowing them. Capped, so a short first line in a huge file cannot ask for
// gigabytes up front; lists beyond the cap grow as usual. The room is only reserved: pages are
// mapped as points arrive (prefaultNext), so a file of comments costs no memory for it.
void Touchstone::reserveLists(Parse &parse, size_t lineBytes, size_t lists) {
    constexpr size_t kMaxReservedPoints = size_t(1) << 22;
    const size_t fit = size_t(std::max<qint64>(parse.textBytes, 0)) / (lineBytes + 1) + 1;
    const size_t points = std::min(fit, kMaxReservedPoints);
    for (size_t k = 0; k < lists && k < sdata.size(); ++k) {
        DatapointList &list = sdata[k];
        parse.prefaultAt[k] = parse.parallel ? std::numeric_limits<size_t>::max() : list.size();
        if (!keep[k] || list.capacity() >= list.size() + points)
            continue;
        list.reserve(list.size() + points);
        adviseHugePages(list.data() + list.size(),
                        (list.capacity() - list.size()) * sizeof(Datapoint));
    }
}

void Touchstone::prefaultNext(Parse &parse, size_t k) {
    DatapointList &list = sdata[k];
    constexpr size_t kChunkPoints = kPrefaultChunkBytes / sizeof(Datapoint);
    const size_t room = list.capacity() - list.size();
    // Past the reserved room the list regrows on its own; look again a chunk later.
    parse.prefaultAt[k] = list.size() + kChunkPoints;
    if (room > 1)
        prefaultAhead(list.data() + list.size(), std::min(room, kChunkPoints) * sizeof(Datapoint));
}

bool Touchstone::end(Parse &parse) {
    if (parse.stage == Parse::Stage::Comments)
        return stop(parse, QStringLiteral("Missing option line"), 0);
    if (parse.multiPort) {
        refuseMultiPort(parse);
        return stop(parse, parse.failure, parse.failureLine);
    }
    reportLeftOut(parse);
    if (parse.haveExpected && parse.expected == 2 &&
        filename.endsWith(QLatin1String(".s2p"), Qt::CaseInsensitive)) {
        notices_ << QStringLiteral("The file is named .s2p but is a one-port file: it holds S11 "
                                   "only");
        logger.warning(notices_.last());
    }
    if (parse.notRenormalised && parse.portImpedances) {
        notices_ << QStringLiteral("The data are not renormalized: they are referenced to the "
                                   "port impedances the file's comments give, not to R %1")
                        .arg(opts.resistanceText());
        logger.warning(notices_.last());
    }
    if (droppedLines_ > 0)
        logger.warning(QStringLiteral("Dropped %1 lines with values that are not finite numbers, "
                                      "the first at line %2")
                           .arg(droppedLines_)
                           .arg(firstDroppedLine_));
    if (parse.reorder) {
        logger.warning(QStringLiteral("Reordering data"));
        for (DatapointList &list : sdata)
            std::stable_sort(list.begin(), list.end(), [](const Datapoint &x, const Datapoint &y) {
                return x.freq < y.freq;
            });
        // Sorted, repeats meet: as on consecutive lines, other values at one frequency would
        // be lost on writing.
        for (const DatapointList &list : sdata)
            for (size_t i = 1; i < list.size(); ++i)
                if (list[i].freq == list[i - 1].freq &&
                    (list[i].re != list[i - 1].re || list[i].im != list[i - 1].im))
                    return stop(parse,
                                QStringLiteral("Frequency repeated with other values at %1 Hz")
                                    .arg(list[i].freq),
                                0);
    }
    return true;
}
