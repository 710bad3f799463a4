// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/files/AtomicFile.h"

#include "core/files/InputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds back SIGPIPE (a FIFO whose reader left) and SIGXFSZ (a file size limit) while this
// thread writes, so the write fails with EPIPE or EFBIG and is reported instead of ending the
// program with a temporary file left behind.
class QuietWriteSignals {
public:
    QuietWriteSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGPIPE);
        sigaddset(&set, SIGXFSZ);
        pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    // Takes back a signal raised by the failed write before the old mask returns; otherwise
    // unblocking would deliver it and its default action would end the program.
    ~QuietWriteSignals() {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        for (int sig : {SIGPIPE, SIGXFSZ}) {
            // A signal the caller had blocked before is left pending for the caller.
            if (!sigismember(&pending, sig) || sigismember(&old_, sig))
                continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            // A zero timeout makes sigtimedwait() poll instead of wait.
            const timespec none{0, 0};
            sigtimedwait(&one, nullptr, &none);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    QuietWriteSignals(const QuietWriteSignals &) = delete;
    QuietWriteSignals &operator=(const QuietWriteSignals &) = delete;

private:
    sigset_t old_;
};

// The path a chain of symbolic links ends at (the path itself when it is none).
QString resolved(const QString &path) {
    // The folder derived from the result is then that of the file itself, not of the link, and the
    // temporary file goes there. The limit of 40 steps ends a loop of links.
    QFileInfo info(path);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

bool writable(const QString &path) {
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString folderOf(const QString &path) {
    const QString dir = QFileInfo(path).absolutePath();
    return dir.isEmpty() ? QStringLiteral(".") : dir;
}

} // namespace

AtomicFile::AtomicFile(const QString &path)
    : path_(path) {}

// Without a commit() the temporary file is dropped here; bytes already sent to a device or FIFO
// cannot be recalled.
AtomicFile::~AtomicFile() {
    if (file_)
        file_->cancelWriting();
    if (fd_ >= 0)
        ::close(fd_);
}

// The reason is built before this runs, so the closing calls below cannot disturb an errno it was
// made from. Returns false so that callers can end with `return fail(...)`.
bool AtomicFile::fail(const QString &reason) {
    error_ = reason;
    open_ = false;
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    return false;
}

bool AtomicFile::open() {
    if (open_ || !error_.isEmpty())
        return false;
    if (path_.isEmpty())
        return fail(QStringLiteral("No file name given"));
    // stat and open follow links themselves (also /proc's links to pipes, which have no path).
    const QByteArray native = QFile::encodeName(path_);
    struct stat st {};
    const bool exists = ::stat(native.constData(), &st) == 0;

    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // O_NONBLOCK: a FIFO nobody reads fails at once (ENXIO) instead of waiting forever.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO && S_ISFIFO(st.st_mode))
                return fail(QStringLiteral("No process is reading the FIFO %1").arg(path_));
            return fail(qt_error_string(errno));
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        fd_ = fd;
        mode_ = Mode::Through;
        open_ = true;
        return true;
    }
    if (exists && !S_ISREG(st.st_mode))
        return fail(files::node_kind_reason(path_));

    // The new file replaces the one a chain of links ends at; the links stay.
    const QString target = resolved(path_);
    file_ = std::make_unique<QSaveFile>(target);
    mode_ = Mode::Replace;
    if (exists && !writable(folderOf(target)) && writable(target)) {
        // No temporary file can go beside it: rewrite the shared file in place.
        file_->setDirectWriteFallback(true);
        mode_ = Mode::InPlace;
    }
    if (!file_->open(QIODevice::WriteOnly))
        return fail(file_->errorString());
    open_ = true;
    return true;
}

bool AtomicFile::write(const char *data, qint64 size) {
    if (!open_)
        return false;
    QuietWriteSignals quiet;
    errno = 0;
    qint64 done = 0;
    while (done < size) {
        qint64 n;
        if (fd_ >= 0) {
            n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
        } else {
            n = file_->write(data + done, size - done);
        }
        if (n <= 0) {
            // Qt drops the system's reason for a short write; errno still holds it.
            return fail(errno != 0 ? qt_error_string(errno)
                        : file_    ? file_->errorString()
                                   : QStringLiteral("Write failed"));
        }
        done += n;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!open_)
        return false;
    QuietWriteSignals quiet;
    if (fd_ >= 0) {
        const int fd = fd_;
        // Forgotten before the close, so neither fail() nor the destructor closes the number again
        // after it may have been given to another file.
        fd_ = -1;
        open_ = false;
        // On Linux an interrupted close() has still released the descriptor, so EINTR is not a
        // failure.
        if (::close(fd) != 0 && errno != EINTR)
            return fail(qt_error_string(errno));
        return true;
    }
    // A short write may only show in the flush; QSaveFile would still commit then.
    errno = 0;
    if (!file_->flush())
        return fail(errno != 0 ? qt_error_string(errno) : file_->errorString());
    errno = 0;
    if (!file_->commit()) {
        const QString reason = errno != 0 ? qt_error_string(errno) : file_->errorString();
        // Dropped first so that fail() does not cancel a file whose commit has already run.
        file_.reset();
        return fail(reason);
    }
    file_.reset();
    open_ = false;
    return true;
}

namespace files {

// The first failing step stops the chain, and `error` is written only on failure.
bool write_file(const QString &path, const QByteArray &bytes, QString *error) {
    AtomicFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

bool check_writable(const QString &path, QString *error) {
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No file name given"));
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
            return writable(path) || fail(qt_error_string(EACCES));
        if (!S_ISREG(st.st_mode))
            return fail(node_kind_reason(path));
        // Replaced beside it or rewritten in place: either way the file itself must be writable.
        return writable(resolved(path)) || fail(qt_error_string(EACCES));
    }
    const QString folder = folderOf(resolved(path));
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists())
        return fail(QStringLiteral("The folder %1 does not exist").arg(folder));
    if (!folderInfo.isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (!writable(folder))
        return fail(QStringLiteral("The folder %1 cannot be written: %2")
                        .arg(folder, qt_error_string(EACCES)));
    return true;
}

} // namespace files
