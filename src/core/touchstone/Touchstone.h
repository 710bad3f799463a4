// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/rf/Datapoint.h"
#include "core/touchstone/Options.h"

#include <QString>
#include <QStringList>

#include <array>
#include <complex>
#include <functional>
#include <string_view>
#include <vector>

class QFile;
class TextSource;

// Reader of one- and two-port Touchstone 1.1 files into four lists of S11, S21, S12 and S22
// points (frequencies in Hz, values as complex S-parameters at 50 ohm: Z and Y data and other
// reference resistances are converted; G and H data are refused). A malformed line, or one longer
// than files::kMaxLineBytes, ends the read with the points read so far; failures are logged,
// never thrown, and failure() says why. A two-port file's noise-parameter block is skipped; a
// file of more than two ports is refused whole.
class Touchstone {
public:
    explicit Touchstone(const QString &filename);

    // Reads the file and parses it with loads. False when the file could not be read or
    // did not parse to the end.
    bool load();
    // Parses a file's text (UTF-8), appending to the lists; true when every line was read.
    bool loads(std::string_view text);

    const DatapointList &s11data() const { return sdata[0]; }
    const DatapointList &s21data() const { return sdata[1]; }
    const DatapointList &s12data() const { return sdata[2]; }
    const DatapointList &s22data() const { return sdata[3]; }
    // A list by name ("11", "21", "12", "22"); an empty list for any other name.
    const DatapointList &s(const QString &name) const;
    // Reference resistance in ohms, as given by the option line (the values are at 50 ohm).
    double r() const { return opts.resistance; }

    // Why the last load or loads stopped before the end (the failure text as logged), and the
    // 1-based line it stopped at (0 when no line was to blame); empty after a complete read.
    const QString &failure() const { return failure_; }
    qint64 failureLine() const { return failureLine_; }
    // Lines left out by dropNonFinite in the last read, and the first of them (1-based).
    qint64 droppedLines() const { return droppedLines_; }
    qint64 firstDroppedLine() const { return firstDroppedLine_; }
    // What the last read logged that a user should see even with the log quiet: the warning
    // that HFSS data keep their port impedances, and the skipped noise block.
    const QStringList &notices() const { return notices_; }
    // Whether list k (0 S11 to 3 S22) got a value other than zero in the last read, whether or
    // not `keep` stored its points: a caller can leave out lists it expects to be all zeros
    // and read again only when they were not.
    bool heldValues(size_t k) const { return k < held_.size() && held_[k]; }

    QString filename;
    std::array<DatapointList, 4> sdata;
    // Which of the four lists a read fills (all by default; every value is still checked). A
    // caller that uses only S11 and S21 saves the memory and time of the other two.
    std::array<bool, 4> keep{{true, true, true, true}};
    // A value that is not a finite number ("nan", "inf", or a dB value too large) ends the read
    // as a malformed line does; with this set, its line is left out and counted instead.
    bool dropNonFinite = false;
    // With dropNonFinite, such a line stays as a point of NaN values at its frequency instead,
    // so a chart breaks its line there rather than drawing across the gap.
    bool nonFiniteAsGaps = false;
    // The comment lines, in file order, up to BoundedLines::kBudgetBytes; the rest are counted
    // in one INFO line.
    QStringList comments;
    Options opts;

    // Tests change a large file between the two passes over its chunks (counting, then reading).
    static std::function<void()> betweenPasses;

private:
    struct Parse;
    struct Chunk;
    enum class Points { Made, NoEquivalent, NotFinite };
    void begin(Parse &parse);
    // The lines of `text` from `pos` on (the first numbered `number`), large texts in parallel
    // chunks once the data's shape is known.
    bool parseText(Parse &parse, const TextSource &text);
    // A large file read with pread in chunks; a file cut short or changed meanwhile is refused.
    bool loadInChunks(Parse &parse, QFile &file);
    // The lines of [from, to) one by one, `number` counting them; false when the read stopped.
    bool parseLines(Parse &parse, const TextSource &text, size_t from, size_t to, qint64 &number);
    bool parseChunks(Parse &parse, const TextSource &text, size_t pos, qint64 number,
                     size_t chunks);
    // Where the chunks' points go: each kept list's size before them and its first point.
    struct ChunkLists {
        std::array<size_t, 4> base{};
        std::array<Datapoint *, 4> out{};
    };
    // `count` chunks of the text from `pos` on, each ending at a line end, with the room their
    // lines may need.
    static std::vector<Chunk> splitChunks(const TextSource &text, size_t pos, size_t count);
    // Grows the kept lists by every chunk's room; false, the lists as they were, when memory
    // is short.
    bool makeRoom(const Parse &parse, std::vector<Chunk> &chunks, ChunkLists &lists);
    // Joins the parsed chunks in order; the sequential reader takes what a chunk left.
    bool joinChunks(Parse &parse, const TextSource &text, std::vector<Chunk> &chunks,
                    const ChunkLists &lists, qint64 &number);
    // A chunk's plain points after the `kept` ones: moved up in place, or from aside.
    void takeChunk(Parse &parse, Chunk &chunk, const ChunkLists &lists, bool inPlace, size_t &kept);
    // The points of the chunks from `from` on, copied aside, and the lists cut to `kept`.
    void setAside(const Parse &parse, std::vector<Chunk> &chunks, size_t from,
                  const ChunkLists &lists, size_t kept);
    // The plain data lines at the start of a chunk, on its own thread; stops at the first line
    // that needs more than that (a comment, a fault, a frequency not ascending), which the
    // sequential reader then takes.
    void parseChunk(const Parse &parse, const TextSource &text, Chunk &chunk,
                    const std::array<Datapoint *, 4> &out) const;
    Points makePoints(const Parse &parse, const double *values, size_t count,
                      std::array<std::complex<double>, 4> &points) const;
    // One line of the file (without its end); false when the read must stop.
    bool parseLine(Parse &parse, std::string_view line, qint64 lineNumber);
    bool parseOptionLine(Parse &parse, std::string_view line);
    bool parseDataLine(Parse &parse, std::string_view line);
    // Sets the failure of a data line: `reason` and the line quoted. Always false.
    static bool refuseLine(Parse &parse, const char *reason, std::string_view line);
    // A frequency below the one before it: the points are sorted at the end.
    void noteFrequency(Parse &parse, std::string_view line, int64_t freq);
    // What reading a line's fields gave: values to store, a line dealt with, or a failure.
    enum class LineStep { Go, Done, Failed };
    // A data line's frequency and values the slow way, every rule checked in order.
    LineStep readFields(Parse &parse, std::string_view line, std::string_view body, int64_t &freq,
                        double *values, size_t &count);
    // True once a line shows more than two ports (its values are counted from then on).
    bool startsMultiPort(Parse &parse, std::string_view line, size_t count);
    // The line's points into the kept lists; false when they are refused.
    bool storePoints(Parse &parse, std::string_view line, int64_t freq, const double *values,
                     size_t count);
    bool end(Parse &parse);
    void reserveLists(Parse &parse, size_t lineBytes, size_t lists);
    void prefaultNext(Parse &parse, size_t list);
    bool stop(Parse &parse, const QString &failure, qint64 lineNumber);
    void reportLeftOut(const Parse &parse);
    void noteComment(Parse &parse, std::string_view comment);
    bool notFinite(Parse &parse, std::string_view line, int64_t freq);
    bool skipDataLine(Parse &parse, std::string_view line);
    bool refuseMultiPort(Parse &parse);

    QString failure_;
    qint64 failureLine_ = 0;
    qint64 droppedLines_ = 0;
    qint64 firstDroppedLine_ = 0;
    QStringList notices_;
    std::array<bool, 4> held_{};
};
