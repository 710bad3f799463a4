// SPDX-License-Identifier: GPL-3.0-or-later
// The one atomic writer: replacing regular files whole, writing through to devices and FIFOs
// without replacing them, the in-place fallback for read-only folders, and the early checks.
#include "core/files/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty array, the same as an empty file. The tests
// compare the result with non-empty text, so a vanished file still fails them.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// lstat looks at the node itself, so a symbolic link reports S_IFLNK and not the type of its
// target. A path that cannot be examined gives 0, which matches none of the expected types.
mode_t nodeType(const QString &path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// Hidden and System are needed to catch a leftover temporary with a dot name and to list links
// that lead to devices or FIFOs. QDir sorts by name by default, which lets callers compare against
// a fixed list.
QStringList entries(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                               QDir::Hidden);
}

// Call this after the folder's write permission has been taken away: access then succeeds just for
// a process, such as one run by root, that the permission bits do not hold back.
bool runningWithSuperRights(const QString &readOnlyFolder) {
    return ::access(QFile::encodeName(readOnlyFolder).constData(), W_OK) == 0;
}

} // namespace

TEST(AtomicFile, ReplacesARegularFileWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.txt");
    writeRaw(path, "old");
    QString error;
    ASSERT_TRUE(files::write_file(path, "new contents", &error)) << error.toStdString();
    EXPECT_EQ(readAll(path), "new contents");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.txt"});

    // Pieces written one by one make the same file; an abandoned write changes nothing.
    {
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        EXPECT_FALSE(file.inPlace());
        ASSERT_TRUE(file.write("one ", 4));
        ASSERT_TRUE(file.write(QByteArray("two")));
        ASSERT_TRUE(file.commit());
    }
    EXPECT_EQ(readAll(path), "one two");
    {
        // There is no commit here: leaving the block destroys the AtomicFile, and that must
        // discard the seven bytes and leave nothing extra in the folder.
        AtomicFile file(path);
        ASSERT_TRUE(file.open());
        ASSERT_TRUE(file.write("partial", 7));
    }
    EXPECT_EQ(readAll(path), "one two");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.txt"});
}

// A symbolic link to a regular file replaces the file it points at and stays a link.
TEST(AtomicFile, WritesThroughASymbolicLinkToAFile) {
    QTemporaryDir dir;
    writeRaw(dir.filePath("real.txt"), "old");
    ASSERT_TRUE(QFile::link(dir.filePath("real.txt"), dir.filePath("link.txt")));
    ASSERT_TRUE(files::write_file(dir.filePath("link.txt"), "new"));
    // Both checks are needed. Reading follows links, so the contents of link.txt would look right
    // even if the link had been replaced by a regular file.
    EXPECT_EQ(nodeType(dir.filePath("link.txt")), mode_t(S_IFLNK));
    EXPECT_EQ(readAll(dir.filePath("real.txt")), "new");
}

TEST(AtomicFile, DevicesAndFifosAreWrittenThroughNeverReplaced) {
    QTemporaryDir dir;
    const QString toNull = dir.filePath("null.s1p");
    const QString toFull = dir.filePath("full.s1p");
    // The links have ordinary names in a writable folder, so a writer that swapped the named entry
    // for a new file would succeed; the node types below catch that.
    ASSERT_TRUE(QFile::link("/dev/null", toNull));
    ASSERT_TRUE(QFile::link("/dev/full", toFull));

    QString error;
    EXPECT_TRUE(files::write_file(toNull, "discarded", &error)) << error.toStdString();
    EXPECT_EQ(nodeType("/dev/null"), mode_t(S_IFCHR));
    EXPECT_EQ(nodeType(toNull), mode_t(S_IFLNK));

    // Linux answers a write to /dev/full with ENOSPC, so the device's own error has to reach the
    // message.
    EXPECT_FALSE(files::write_file(toFull, QByteArray(100000, 'x'), &error));
    EXPECT_EQ(error, qt_error_string(ENOSPC));
    EXPECT_EQ(nodeType("/dev/full"), mode_t(S_IFCHR));
    EXPECT_EQ(nodeType(toFull), mode_t(S_IFLNK));
    EXPECT_EQ(entries(dir.path()), QStringList({"full.s1p", "null.s1p"}));

    // A FIFO with a reader gets the bytes; without one the write is refused at once.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString toFifo = dir.filePath("pipe.s1p");
    ASSERT_TRUE(QFile::link(fifo, toFifo));
    // A plain blocking open for writing would wait here for a reader, so a writer that used one
    // would hang the test rather than fail it.
    EXPECT_FALSE(files::write_file(toFifo, "nobody listens", &error));
    EXPECT_TRUE(error.startsWith("No process is reading the FIFO")) << error.toStdString();

    QByteArray received;
    // Opening the FIFO for reading waits for a writer, and readAll returns once the write end is
    // closed. The main thread may look at received after the join.
    std::thread reader([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly))
            received = f.readAll();
    });
    // The reader opens the FIFO in its own time: retry until the write gets through.
    const QByteArray text(200000, 'y');
    bool written = false;
    // 200000 bytes exceed Linux's default pipe capacity of 65536, so the write has to go on while
    // the reader drains the pipe. At most 500 tries with 10 ms pauses give the reader about five
    // seconds to appear.
    for (int i = 0; i < 500 && !written; ++i) {
        written = files::write_file(toFifo, text, &error);
        if (!written)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_TRUE(written) << error.toStdString();
    EXPECT_EQ(received, text);
    EXPECT_EQ(nodeType(fifo), mode_t(S_IFIFO));

    // A reader that leaves early: the write fails (no SIGPIPE ends the program).
    std::thread quitter([&] {
        QFile f(fifo);
        if (f.open(QIODevice::ReadOnly)) {
            char c[16];
            // f closes at the end of the block, which takes away the sole reader while most of the
            // 4 MiB is still unwritten.
            f.read(c, sizeof c);
        }
    });
    bool failed = false;
    for (int i = 0; i < 500 && !failed; ++i) {
        // A "No process" error means that the quitter has not opened the FIFO yet, so the loop
        // tries again. 4 << 20 is 4194304 bytes, far more than the pipe holds by default, so the
        // write cannot finish before the reader leaves. The loop stops at the first real failure,
        // which keeps its message in error.
        failed = !files::write_file(toFifo, QByteArray(4 << 20, 'z'), &error) &&
                 !error.startsWith("No process");
        if (!failed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    quitter.join();
    EXPECT_TRUE(failed);
    EXPECT_EQ(error, qt_error_string(EPIPE));
}

TEST(AtomicFile, RefusesDirectoriesAndMissingFolders) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    struct Case {
        QString path;
        QString error;
    };
    const Case cases[] = {
        {dir.filePath("taken"), "Is a directory"},
        {dir.filePath("none/x.txt"), ""},
        {QString(), "No file name given"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString early, late;
        EXPECT_FALSE(files::check_writable(c.path, &early));
        EXPECT_FALSE(files::write_file(c.path, "x", &late));
        EXPECT_FALSE(early.isEmpty());
        EXPECT_FALSE(late.isEmpty());
        // An empty expected error accepts any non-empty message, which leaves the wording for a
        // missing folder open.
        if (!c.error.isEmpty()) {
            EXPECT_EQ(early, c.error);
            EXPECT_EQ(late, c.error);
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
    QString error;
    EXPECT_TRUE(files::check_writable(dir.filePath("new.txt"), &error));
    EXPECT_TRUE(files::check_writable("/dev/null", &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("new.txt"))); // a check writes nothing
}

// A file size limit stands in for a full disk, for a small write and one past Qt's buffer.
TEST(AtomicFile, FullDiskKeepsTheOldFileAndLeavesNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    writeRaw(path, "old contents");
    for (int size : {3000, 100000}) {
        SCOPED_TRACE(size);
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Lowering just the soft limit lets an unprivileged process raise it again afterwards.
        // Both sizes pass 1000 bytes, so neither write can complete.
        small.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        // SIGXFSZ is not ignored here: the writer itself keeps it from ending the process.
        const bool written = files::write_file(path, QByteArray(size, 'n'), &error);
        // The limit holds for the whole process, so it goes back before an expectation prints or a
        // later test writes.
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(written);
        EXPECT_EQ(error, qt_error_string(EFBIG));
        EXPECT_EQ(readAll(path), "old contents");
        EXPECT_EQ(entries(dir.path()), QStringList{"kept.txt"});
    }
}

// A shared file the user may write in a folder the user may not: rewritten in place.
TEST(AtomicFile, ReadOnlyFolderWithAWritableFileIsWrittenInPlace) {
    QTemporaryDir dir;
    const QString ro = dir.filePath("ro");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    writeRaw(ro + "/shared.cal", "old contents");
    writeRaw(ro + "/locked.cal", "locked");
    QFile::setPermissions(ro + "/locked.cal", QFile::ReadOwner);
    // Execute permission stays so that files inside can still be reached; without write permission
    // no entry can be created, renamed or removed. The files must therefore exist before this
    // line.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    const bool superRights = runningWithSuperRights(ro);
    if (!superRights) {
        QString error;
        EXPECT_TRUE(files::check_writable(ro + "/shared.cal", &error)) << error.toStdString();
        AtomicFile file(ro + "/shared.cal");
        ASSERT_TRUE(file.open()) << file.errorString().toStdString();
        EXPECT_TRUE(file.inPlace());
        ASSERT_TRUE(file.write(QByteArray("new")));
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(readAll(ro + "/shared.cal"), "new");

        // Neither a new file nor a file the user may not write.
        EXPECT_FALSE(files::check_writable(ro + "/new.cal", &error));
        EXPECT_FALSE(files::write_file(ro + "/new.cal", "x", &error));
        EXPECT_FALSE(files::check_writable(ro + "/locked.cal", &error));
        EXPECT_FALSE(files::write_file(ro + "/locked.cal", "x", &error));
        EXPECT_EQ(readAll(ro + "/locked.cal"), "locked");
        EXPECT_EQ(entries(ro).size(), 2);
    }
    // Deleting entries needs write permission on the folder, so it returns before QTemporaryDir
    // cleans up, and before GTEST_SKIP leaves the function.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (superRights)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
}

// /dev/stdout and its kind lead through /proc to a pipe that has no path of its own.
TEST(AtomicFile, WritesThroughToAPipeReachedThroughProc) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fds[1]);
    QString error;
    EXPECT_TRUE(files::check_writable(path, &error)) << error.toStdString();
    // Sixteen bytes fit into the pipe's buffer, so one thread can write first and read afterwards.
    EXPECT_TRUE(files::write_file(path, "through the pipe", &error)) << error.toStdString();
    ::close(fds[1]);
    char buf[64] = {};
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 16);
    EXPECT_STREQ(buf, "through the pipe");
    ::close(fds[0]);
}
