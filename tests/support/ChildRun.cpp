// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildRun.h"

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a child program and gathers what a test needs to see of it. run_child prepares the argument
// array, forks, and applies the limits inside the child before it turns into the program. The
// parent then drains both output pipes against one deadline, and reaps the child last, when the
// exit status and memory figures exist.
QStringList ChildResult::errLines() const {
    QStringList lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", and empty output into a single "", so one trailing
    // empty piece goes. Blank lines before it stay.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

ChildResult run_child(const QString &program, const QStringList &args,
                      const ChildOptions &options) {
    ChildResult result;
    // Everything the child needs is prepared before fork: after it only exec-safe calls.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    // These pointers borrow the buffers in storage, which therefore has to stay unchanged until
    // exec.
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0)
        return result;
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (options.fileSizeLimitBytes >= 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            // Only the soft limit changes; the hard limit read just before is written back as it
            // was.
            limit.rlim_cur = rlim_t(options.fileSizeLimitBytes);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimitBytes >= 0) {
            rlimit limit{};
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(options.addressSpaceLimitBytes);
            ::setrlimit(RLIMIT_AS, &limit);
        }
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }

    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    QByteArray *sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        // What remains of the whole run's time, not a fresh allowance per poll: 59000 ms into
        // 60000 leaves 1000.
        const int left = options.timeoutMs - int(clock.elapsed());
        if (left <= 0) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        if (::poll(fds, 2, left) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // A hangup counts as readable too, since the read that then returns 0 is what closes
            // the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buf[65536];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, int(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (pollfd &p : fds)
        if (p.fd >= 0)
            ::close(p.fd);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    result.seconds = clock.elapsed() / 1000.0;
    result.peakRssKiB = usage.ru_maxrss;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
