// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/InputFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace files {
namespace {

// Paths are checked with stat before they are opened, and text is then read either as one capped
// start or line by line. LineReader::next() asks LineEndFinder for a line end in the buffered
// bytes and calls fill() when it needs more. fill() moves the unread bytes and may replace the
// buffer, so pointers into it, including the line last handed out, do not survive the call; only
// offsets from start_ do.
constexpr qint64 kBlockBytes = 256 * 1024;

const char *find(const char *from, const char *end, char c) {
    // LineReader searches before it has a buffer, so both pointers can be null here and must not
    // reach memchr.
    if (from == end)
        return end;
    const void *hit = std::memchr(from, c, size_t(end - from));
    return hit ? static_cast<const char *>(hit) : end;
}

} // namespace

const char *LineEndFinder::next(const char *from, const char *end) {
    if (end != end_) {
        end_ = end;
        lf_ = cr_ = nullptr;
    }
    // A remembered hit at or after `from` still stands. In "a\rb\rc\n" the LF at offset 5 is
    // searched for once and serves all three lines. A character that is absent is remembered as
    // `end`, so it is not searched for again either.
    if (lf_ == nullptr || lf_ < from)
        lf_ = find(from, end, '\n');
    if (cr_ == nullptr || cr_ < from)
        cr_ = find(from, end, '\r');
    return std::min(lf_, cr_);
}

QString quote(const QString &text) {
    if (text.size() <= kMaxQuoteChars)
        return text;
    int cut = kMaxQuoteChars;
    // Cutting between the halves of a surrogate pair would leave a broken character, so the quote
    // then keeps 79 units instead of 80.
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("...");
}

QString quote(std::string_view utf8) {
    // Four bytes per character at most: never convert more than is quoted.
    const size_t take = std::min(utf8.size(), size_t(kMaxQuoteChars) * 4 + 4);
    // A 1000-byte text is cut to 324 bytes here. That may split its last character, but valid
    // UTF-8 of that length gives over 100 units, so quote() drops the damaged end.
    const QString text = QString::fromUtf8(utf8.data(), int(take));
    if (take < utf8.size() && text.size() <= kMaxQuoteChars)
        return text + QStringLiteral("...");
    return quote(text);
}

QString too_long_message(qint64 lineNumber) {
    return QStringLiteral("Line %1 is longer than %2 bytes").arg(lineNumber).arg(kMaxLineBytes);
}

QString node_kind_reason(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("Is a directory");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("Is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("Is a character device, not a regular file");
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("Is a block device, not a regular file");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("Is a socket, not a regular file");
    return QStringLiteral("Is not a regular file");
}

QString unreadable_reason(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return qt_error_string(errno);
    return node_kind_reason(path);
}

FileStart read_file_start(const QString &path, qint64 maxBytes) {
    FileStart start;
    start.error = unreadable_reason(path);
    if (!start.error.isEmpty())
        return start;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        start.error = file.errorString();
        return start;
    }
    start.bytes = file.read(maxBytes);
    // A file of exactly maxBytes bytes is still whole; one byte more and it is not.
    start.whole = file.atEnd();
    return start;
}

LineReader::LineReader(QIODevice &device, qint64 maxLineBytes)
    : device_(device)
    , maxLineBytes_(maxLineBytes) {}

bool LineReader::fill() {
    // The finder notices new text only by a changed end pointer, and the refilled buffer can end
    // at the same address as before, so its hits are dropped explicitly.
    ends_.reset();
    if (start_ > 0) {
        std::memmove(data_.get(), data_.get() + start_, size_ - start_);
        size_ -= start_;
        start_ = 0;
    }
    if (capacity_ - size_ < size_t(kBlockBytes)) {
        // Without a line end the buffer goes from 256 KiB to 512 KiB to 1 MiB, and one full block
        // fits after the unread bytes each time.
        const size_t capacity = std::max(2 * capacity_, size_ + size_t(kBlockBytes));
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (size_ > 0)
            std::memcpy(grown.get(), data_.get(), size_);
        data_ = std::move(grown);
        capacity_ = capacity;
    }
    const qint64 n = device_.read(data_.get() + size_, kBlockBytes);
    if (n < 0)
        return false;
    size_ += size_t(n);
    // Only a read of 0 bytes marks the end; a short read just leads to another one.
    if (n == 0)
        eof_ = true;
    return true;
}

LineReader::Status LineReader::next(std::string_view *line) {
    size_t scanned = start_;
    for (;;) {
        const char *base = data_.get();
        size_t end = size_t(ends_.next(base + scanned, base + size_) - base);
        if (end != size_) {
            // A CR at the end of the block may be the first half of CR LF: read on first.
            if (data_[end] == '\r' && end + 1 == size_ && !eof_) {
                const size_t offset = end - start_;
                if (!fill())
                    return Status::Error;
                end = start_ + offset;
            }
            // start_ is not moved, so the reader cannot get past this line.
            if (qint64(end - start_) > maxLineBytes_) {
                ++lineNumber_;
                return Status::TooLong;
            }
            ++lineNumber_;
            *line = std::string_view(data_.get() + start_, end - start_);
            size_t after = end + 1;
            // A CR that is still the last byte here ends the file, because the step above has
            // already tried to read on.
            if (data_[end] == '\r' && after < size_ && data_[after] == '\n')
                ++after;
            start_ = after;
            return Status::Line;
        }
        // Stops a file without line ends from growing the buffer much past the cap.
        if (qint64(size_ - start_) > maxLineBytes_) {
            ++lineNumber_;
            return Status::TooLong;
        }
        if (eof_) {
            // A file that ends with a line end gives End here, not an extra empty line.
            if (start_ == size_)
                return Status::End;
            ++lineNumber_;
            *line = std::string_view(data_.get() + start_, size_ - start_);
            start_ = size_;
            return Status::Line;
        }
        scanned = size_ - start_; // offset from start, kept across the move in fill()
        if (!fill())
            return Status::Error;
        // The search goes on at the first new byte; the bytes before it hold no CR or LF.
        scanned += start_;
    }
}

} // namespace files
