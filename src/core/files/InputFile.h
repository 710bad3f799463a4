// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <string>
#include <string_view>

// Reading the program's text files (Touchstone, calibration) with bounded memory: a cap on the
// length of a line, a check that the input is a regular file before it is opened (opening a FIFO
// would wait for a writer), and short quotes of file text in messages.
namespace files {

// Longest line a reader accepts, in bytes: far above any real file's lines.
constexpr qint64 kMaxLineBytes = 4 * 1024 * 1024;
// Longest piece of file text quoted in a message or log line, in characters.
constexpr int kMaxQuoteChars = 80;

// At most the first kMaxQuoteChars characters of `text`, with "..." when it was longer.
QString quote(std::string_view utf8);
QString quote(const QString &text);

// "Line 12 is longer than 4194304 bytes"
QString too_long_message(qint64 lineNumber);

// What a path that is not a regular file is ("Is a directory", "Is a FIFO (named pipe)",
// "Is a character device", ...), or empty for a regular file or a missing path. Follows
// symbolic links.
QString node_kind_reason(const QString &path);

// Why `path` cannot be read as a file ("No such file or directory", "Is a directory", ...), or
// empty when it is an existing regular file.
QString unreadable_reason(const QString &path);

// The start of a small file read whole: at most `maxBytes` bytes, `whole` false when more
// follow; `error` says why nothing could be read (then the bytes are empty).
struct FileStart {
    QByteArray bytes;
    bool whole = true;
    QString error;
};
FileStart read_file_start(const QString &path, qint64 maxBytes);

// Finds the line ends (CR or LF) of a text in order. Each search for one of the two characters
// runs once per occurrence, so a file of lone-CR lines is not rescanned for a distant LF.
class LineEndFinder {
public:
    // The first CR or LF in [from, end), or `end` when there is none. Calls for one text go
    // forward; reset() before searching text that moved or changed.
    const char *next(const char *from, const char *end);
    void reset() { end_ = nullptr; }

private:
    const char *end_ = nullptr;
    const char *lf_ = nullptr; // next LF at or after the last `from`, or end_
    const char *cr_ = nullptr; // next CR likewise
};

// Splits a device's bytes into lines ended by LF, CR LF or a lone CR, holding at most one line
// (up to kMaxLineBytes) and one read block in memory.
class LineReader {
public:
    enum class Status { Line, End, TooLong, Error };

    explicit LineReader(QIODevice &device, qint64 maxLineBytes = kMaxLineBytes);

    // The next line without its end; valid until the next call. TooLong when a line exceeds the
    // cap (reading stops there), Error when the device fails.
    Status next(std::string_view *line);
    // 1-based number of the line last returned (or of the line that was too long).
    qint64 lineNumber() const { return lineNumber_; }

private:
    bool fill();

    QIODevice &device_;
    qint64 maxLineBytes_;
    // The unread bytes are data_[start_, size_); grown by doubling, never zero-filled.
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    LineEndFinder ends_;
    size_t start_ = 0;
    bool eof_ = false;
    qint64 lineNumber_ = 0;
};

} // namespace files
