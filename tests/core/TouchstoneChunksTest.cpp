// SPDX-License-Identifier: GPL-3.0-or-later
// Large Touchstone files are read and written in chunks on several threads: every result must
// be the one the single-thread reader and writer give, down to the digits, the failure and its
// line number.
#include "LogCapture.h"
#include "core/rf/Decimal.h"
#include "core/touchstone/ParallelChunks.h"
#include "core/touchstone/Touchstone.h"
#include "core/touchstone/TouchstoneWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Forces a chunk count for the scope (0: by size, as in use).
class Chunks {
public:
    // The forced count is state shared through ParallelChunks, so a reader or writer started while
    // this object lives picks it up without being handed it.
    explicit Chunks(size_t n) { ParallelChunks::forceChunks(n); }
    // Goes back to 0, not to the count set before, so two of these must not be nested: the end of
    // the inner one would also end the outer one's forcing.
    ~Chunks() { ParallelChunks::forceChunks(0); }
    // A copy would reset the count when it dies, while the first object still counts on it.
    Chunks(const Chunks &) = delete;
    Chunks &operator=(const Chunks &) = delete;
};

// All that a read leaves behind, copied out of the reader so that two reads can be compared after
// both readers are gone. A line number of 0 means that no line is named.
struct Read {
    bool ok = false;
    std::array<DatapointList, 4> lists;
    QString failure;
    qint64 failureLine = 0;
    qint64 dropped = 0;
    qint64 firstDropped = 0;
    QStringList notices;
    QStringList comments;
    QStringList log;
    std::array<bool, 4> held{};
};

// Compares bytes because == on doubles would fail on equal NaNs and would take 0.0 and -0.0 as the
// same. Empty lists are settled first, as data() may then be null, which memcmp must not be given.
bool sameBits(const DatapointList &a, const DatapointList &b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Datapoint)) == 0);
}

// Uses EXPECT throughout, so one run shows every field that differs. The string lists are joined
// in order: the same messages in another order count as a difference.
void expectSame(const Read &a, const Read &b) {
    EXPECT_EQ(a.ok, b.ok);
    for (size_t k = 0; k < 4; ++k)
        EXPECT_TRUE(sameBits(a.lists[k], b.lists[k]))
            << "list " << k << ": " << a.lists[k].size() << " vs " << b.lists[k].size();
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.failureLine, b.failureLine);
    EXPECT_EQ(a.dropped, b.dropped);
    EXPECT_EQ(a.firstDropped, b.firstDropped);
    EXPECT_EQ(a.notices.join('\n').toStdString(), b.notices.join('\n').toStdString());
    EXPECT_EQ(a.comments.join('\n').toStdString(), b.comments.join('\n').toStdString());
    EXPECT_EQ(a.log.join('\n').toStdString(), b.log.join('\n').toStdString());
    EXPECT_EQ(a.held, b.held);
}

// Reads a file from disk (`path`) or from memory (`text`), with `chunks` forced.
Read readWith(size_t chunks, const QString &path, const QByteArray *text = nullptr,
              bool lenient = false, bool gaps = false, bool allFour = true) {
    // Must stand before the read and live until the return; the destructor then puts the count
    // back to 0 for the next caller.
    const Chunks forced(chunks);
    const LogCapture log;
    Touchstone ts(path);
    // With allFour false, lists 2 and 3 are left out, as when only S11 and S21 are wanted.
    ts.keep = {{true, true, allFour, allFour}};
    ts.dropNonFinite = lenient;
    ts.nonFiniteAsGaps = gaps;
    Read r;
    // The view does not own the bytes, so the caller's text has to outlive this call.
    r.ok = text ? ts.loads(std::string_view(text->constData(), size_t(text->size()))) : ts.load();
    r.lists = ts.sdata;
    r.failure = ts.failure();
    r.failureLine = ts.failureLine();
    r.dropped = ts.droppedLines();
    r.firstDropped = ts.firstDroppedLine();
    r.notices = ts.notices();
    r.comments = ts.comments;
    r.log = log.messages();
    for (size_t k = 0; k < 4; ++k)
        r.held[k] = ts.heldValues(k);
    return r;
}

// A one-port text takes list 0 alone; the other three are ignored.
QByteArray writeWith(size_t chunks, const std::array<DatapointList, 4> &l, bool twoPort) {
    const Chunks forced(chunks);
    return twoPort ? s2p_text(l[0], l[1], l[2], l[3]) : s1p_text(l[0]);
}

// A count of 1 is missing because it gives the reference that these are compared with.
const size_t kChunkCounts[] = {2, 3, 7, 16};

TEST(TouchstoneChunks, RealFilesReadAndWriteAsOnOneThread) {
    const QDir dir(QStringLiteral(VANTREL_TEST_DATA_DIR "/touchstone"));
    const QStringList names = dir.entryList({QStringLiteral("*.s?p")}, QDir::Files, QDir::Name);
    // Without this a wrong or empty directory would let the test pass with nothing compared.
    ASSERT_GE(names.size(), 8);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // File and text each get their own one-thread reference, so the test asks nothing about
        // whether the two ways of reading agree with each other.
        const Read one = readWith(1, path), oneFromText = readWith(1, path, &text);
        // All four lists were kept, so an empty list 3 means the file gave no two-port data.
        const bool twoPort = !one.lists[3].empty();
        const QByteArray written = writeWith(1, one.lists, twoPort);
        for (size_t chunks : kChunkCounts) {
            SCOPED_TRACE(chunks);
            expectSame(readWith(chunks, path), one);
            expectSame(readWith(chunks, path, &text), oneFromText);
            if (one.ok) {
                EXPECT_EQ(writeWith(chunks, one.lists, twoPort), written);
            }
        }
    }
}

// A two-port file of `points` lines (line n + 3 holds point n) with the values that break
// readers and writers: NaN, infinity, exact zeros, a value just over 1.
QByteArray bigFile(size_t points) {
    // A fixed seed gives the same file on each run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    QByteArray text = "! chunks\n# Hz S RI R 50\n";
    text.reserve(int(points * 170));
    for (size_t i = 0; i < points; ++i) {
        std::string line = std::to_string(1000000 + i * 1000);
        for (int v = 0; v < 8; ++v) {
            // Drawn even when the value is replaced below, so the special rows do not shift the
            // random values after them.
            double x = uniform(rng);
            if (i % 997 == 5)
                x = 0.0;
            else if (i % 991 == 6)
                x = std::nextafter(1.0, 2.0);
            line += ' ';
            // Has to give the same digits as the writer, since the clean file is later compared
            // with the written text byte for byte.
            line += plain_decimal(x);
        }
        text += QByteArray::fromStdString(line) + '\n';
    }
    return text;
}

TEST(TouchstoneChunks, BigFileWithDamageDeepInside) {
    const size_t points = 20000; // about 3 MB: chunks are used without forcing them
    const QByteArray clean = bigFile(points);
    ASSERT_GT(size_t(clean.size()), ParallelChunks::kMinBytes);
    // Replaces line `line` (1-based) of the clean file.
    auto withLine = [&](int line, const QByteArray &text) {
        // The newline at the end of the file survives as an empty last element, which join() turns
        // back into a line end. A replacement that holds newlines itself moves the later lines
        // down.
        QList<QByteArray> lines = clean.split('\n');
        lines[line - 1] = text;
        return lines.join('\n');
    };
    struct Case {
        const char *name;
        QByteArray text;
        bool lenient;
        bool ok;
        qint64 failureLine;
        qint64 firstDropped;
    };
    const Case cases[] = {
        {"clean", clean, false, true, 0, 0},
        {"damaged line", withLine(15003, "16000000 0.1 oops 0.3 0.4 0.5 0.6 0.7 0.8"), false, false,
         15003, 0},
        {"damaged line, lenient", withLine(15003, "16000000 0.1 oops"), true, false, 15003, 0},
        {"NaN", withLine(12345, "13342000 nan 0 0 0 0 0 0 0"), false, false, 12345, 0},
        {"NaN, lenient", withLine(12345, "13342000 nan 0 0 0 0 0 0 0"), true, true, 0, 12345},
        {"infinity, lenient", withLine(9000, "9997000 0 0 0 0 -inf 0 0 0"), true, true, 0, 9000},
        {"comment and blank lines inside", withLine(7000, "! a note\n\n   \t"), false, true, 0, 0},
        {"frequency going back", withLine(18000, "5000 0 0 0 0 0 0 0 0"), false, true, 0, 0},
        {"frequency repeated with other values", withLine(16004, "17000000 0 0 0 0 0 0 0 0"), false,
         false, 16004, 0},
        {"frequency repeated with its values", withLine(16004, clean.split('\n').value(16003 - 1)),
         false, true, 0, 0},
        {"CR LF line ends", QByteArray(clean).replace("\n", "\r\n"), false, true, 0, 0},
        {"line too long", withLine(11000, QByteArray(5 << 20, '1')), false, false, 11000, 0},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("big.s2p"));
        QFile f(path);
        // Every case reuses one path; without Truncate a shorter text would leave the tail of the
        // one before it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.text), c.text.size());
        // Flushes the buffered bytes; the reader opens the path by itself and would otherwise see
        // a short file.
        f.close();
        const Read one = readWith(1, path, nullptr, c.lenient, c.lenient);
        const Read oneFromText = readWith(1, path, &c.text, c.lenient, c.lenient);
        // Checks the reference against fixed expectations, as comparing reads with each other
        // would miss a mistake they share.
        EXPECT_EQ(one.ok, c.ok) << one.failure.toStdString();
        EXPECT_EQ(one.failureLine, c.failureLine);
        EXPECT_EQ(one.firstDropped, c.firstDropped);
        for (size_t chunks : {size_t(0), size_t(3), size_t(16)}) {
            SCOPED_TRACE(chunks);
            expectSame(readWith(chunks, path, nullptr, c.lenient, c.lenient), one);
            expectSame(readWith(chunks, path, &c.text, c.lenient, c.lenient), oneFromText);
        }
        // S11 and S21 only, as for a one-port or CSV output.
        expectSame(readWith(0, path, nullptr, c.lenient, c.lenient, false),
                   readWith(1, path, nullptr, c.lenient, c.lenient, false));
        if (c.ok && !c.lenient) {
            const QByteArray written = writeWith(1, one.lists, true);
            EXPECT_EQ(writeWith(0, one.lists, true), written);
            // The writer puts out no comment line, so the comparison starts at the option line and
            // skips "! chunks".
            if (c.text == clean) { // the digits as they were read
                EXPECT_EQ(written, clean.mid(clean.indexOf('#')));
            }
        }
    }
}

// The writer's chunks: duplicates of a frequency across a chunk's edge are left out, and NaN,
// infinities, zeros and a value just over 1 keep their text.
TEST(TouchstoneChunks, WriterChunksJoinAsOneText) {
    std::array<DatapointList, 4> lists;
    const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          0.0,
                          -0.0,
                          std::nextafter(1.0, 2.0)};
    for (size_t i = 0; i < 30000; ++i) {
        // Entries 10 and 11 both get 1050 but differ in the imaginary part, 10/7 and 11/7, so
        // keeping the other one of a pair would show in the text.
        const int64_t freq = 1000 + int64_t(i / 2) * 10; // every frequency twice
        for (size_t k = 0; k < 4; ++k)
            lists[k].emplace_back(freq, odd[(i / 2 + k) % 6], double(i) / 7.0);
    }
    for (const bool twoPort : {false, true}) {
        const QByteArray one = writeWith(1, lists, twoPort);
        // 15000 different frequencies and the option line.
        EXPECT_EQ(one.count('\n'), 15001);
        // The spaces on both sides keep " inf " from matching inside " -inf ".
        EXPECT_TRUE(one.contains(" nan ") && one.contains(" inf ") && one.contains(" -inf ") &&
                    one.contains(" 1.0000000000000002 "))
            << one.left(400).toStdString();
        for (size_t chunks : {size_t(0), size_t(2), size_t(5), size_t(16)})
            EXPECT_EQ(writeWith(chunks, lists, twoPort), one) << chunks;
    }
}

} // namespace

namespace {

const char kChanged[] = "The file changed while it was read";

// A large file changed by another program while it is read: its points are refused whole (the
// lists keep what they held before), never a crash or a mix of two versions.
TEST(TouchstoneChunks, FileChangedBetweenThePassesIsRefused) {
    const QByteArray clean = bigFile(20000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.s2p"));
    const std::string name = QFile::encodeName(path).toStdString();
    const QByteArray before = "# Hz S RI R 50\n1 0.5 0 0 0 0 0 0 0\n";
    struct Case {
        const char *name;
        // Returns void because the ASSERT macros need it. A failed ASSERT in a change leaves only
        // that function, and the test carries on, marked as failed.
        std::function<void()> change;
        bool ok;
    };
    const Case cases[] = {
        {"unchanged", [] {}, true},
        {"cut to half", [&] { ASSERT_EQ(::truncate(name.c_str(), clean.size() / 2), 0); }, false},
        {"cut to nothing", [&] { ASSERT_EQ(::truncate(name.c_str(), 0), 0); }, false},
        {"cut in its last line", [&] { ASSERT_EQ(::truncate(name.c_str(), clean.size() - 5), 0); },
         false},
        {"rewritten at the same size",
         [&] {
             // ReadWrite does not truncate, so the file keeps its length and a check of the size
             // alone could not notice this change.
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(clean.size() / 3));
             ASSERT_EQ(f.write("9"), 1);
         },
         false},
        {"grown",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::Append));
             ASSERT_GT(f.write("99999999999 0 0 0 0 0 0 0 0\n"), 0);
         },
         false},
    };
    for (size_t chunks : {size_t(0), size_t(4)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", chunks " + std::to_string(chunks));
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(clean), clean.size());
            f.close();
            const Chunks forced(chunks);
            const LogCapture log;
            Touchstone ts(path);
            // Puts one point in each list, to show what a refused read leaves in place. It comes
            // before the hook is set, so only load() can run the change.
            ASSERT_TRUE(ts.loads(std::string_view(before.constData(), size_t(before.size()))));
            Touchstone::betweenPasses = c.change;
            const bool ok = ts.load();
            // Cleared at once: the hook is static and refers to this test's locals, so a later
            // read must not find it.
            Touchstone::betweenPasses = nullptr;
            EXPECT_EQ(ok, c.ok) << ts.failure().toStdString();
            // load() adds to the lists: 1 point from before and 20000 from the file, or just the 1
            // when refused.
            for (size_t k = 0; k < 4; ++k)
                EXPECT_EQ(ts.sdata[k].size(), c.ok ? 20001u : 1u) << k;
            if (!c.ok) {
                EXPECT_EQ(ts.failure(), QLatin1String(kChanged));
                EXPECT_EQ(ts.failureLine(), 0);
                EXPECT_TRUE(log.messages().join('\n').contains(
                    QStringLiteral("Failed to open %1: %2").arg(path, QLatin1String(kChanged))))
                    << log.messages().join('\n').toStdString();
            }
        }
    }
}

// Another program cutting the file at any moment of the read: the read ends cleanly, with every
// point it kept a point of the file as it was.
TEST(TouchstoneChunks, FileCutWhileBeingRead) {
    const QByteArray clean = bigFile(20000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.s2p"));
    const std::string name = QFile::encodeName(path).toStdString();
    Read whole;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(clean), clean.size());
        f.close();
        whole = readWith(4, path);
        ASSERT_TRUE(whole.ok);
    }
    std::mt19937 rng(3);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(clean), clean.size());
        f.close();
        const auto waitUs = std::uniform_int_distribution<int>(0, 3000)(rng);
        // At most size - 1, so the file really gets shorter in each round.
        const auto cut = std::uniform_int_distribution<qint64>(0, clean.size() - 1)(rng);
        std::thread cutter([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(waitUs));
            ::truncate(name.c_str(), cut);
        });
        const Read r = readWith(round % 2 == 0 ? 4 : 0, path);
        // Joined before any ASSERT can leave the test: destroying a thread that is still joinable
        // ends the program, and the thread uses this round's locals by reference.
        cutter.join();
        for (size_t k = 0; k < 4; ++k) {
            const DatapointList &got = r.lists[k], &all = whole.lists[k];
            // Also bounds the memcmp below, which reads as many points from the whole list as were
            // kept.
            ASSERT_LE(got.size(), all.size());
            EXPECT_TRUE(got.empty() ||
                        std::memcmp(got.data(), all.data(), got.size() * sizeof(Datapoint)) == 0);
        }
        // This reader started empty, so refusing the points whole must leave nothing. Other
        // outcomes may keep the points read so far.
        if (!r.ok && r.failure == QLatin1String(kChanged)) {
            EXPECT_TRUE(r.lists[0].empty());
        }
    }
}

} // namespace
