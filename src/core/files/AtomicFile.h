// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

// The one way the program writes a file. A regular file is written beside the target and
// renamed over it only when every write, the flush and the sync succeeded, so a failed save
// (full disk, file size limit, removed medium) leaves the previous file as it was and no
// temporary file behind. Qt 5.15's QSaveFile can commit after a short write, which is why every
// write is checked here.
//
// Targets that are not regular files are never replaced: a character device (/dev/null) or a
// FIFO, also through a symbolic link, is written through in place; a directory, socket or block
// device is refused. When the folder cannot be written but the existing file can (a shared file
// in a read-only folder), the file is rewritten in place: that write is not atomic, so a failure
// during it can leave the file cut short.
//
// Usage: open(), write() as often as needed, commit(). Every call returns false on failure with
// the reason in errorString() ("No space left on device"); later calls then do nothing.
// Destroying an AtomicFile that was not committed abandons the write.
class AtomicFile {
public:
    explicit AtomicFile(const QString &path);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();

    const QString &errorString() const { return error_; }
    // True when the target is written in place (a device, a FIFO, or a file in a folder that
    // cannot be written) rather than replaced by a complete new file.
    bool inPlace() const { return mode_ != Mode::Replace; }

private:
    enum class Mode { Replace, InPlace, Through };
    bool fail(const QString &reason);

    QString path_;
    QString error_;
    Mode mode_ = Mode::Replace;
    bool open_ = false;
    std::unique_ptr<QSaveFile> file_;
    int fd_ = -1; // written-through device or FIFO
};

namespace files {

// Writes `bytes` as the whole file `path` through AtomicFile; false with the reason in `error`.
bool write_file(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Whether `path` can be written, checked before any work that produces the file: the folder must
// exist and be writable (or the file must exist and be writable, or be a device or FIFO); a
// directory or other non-file target is refused. False with the reason in `error`.
bool check_writable(const QString &path, QString *error = nullptr);

} // namespace files
