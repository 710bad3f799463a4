// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {
// Carries SIGTERM and SIGINT from handler to event loop through a process-wide socket pair, since
// a handler is given no object: it writes to end 0 and the notifier watches end 1. The pair must
// exist before the handlers are installed and must outlive them.
int pipeFds[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousInt;

// Async-signal-safe: one write() of the signal number, errno left as found.
void onSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[0], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeFds) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &previousTerm);
    ::sigaction(SIGINT, &action, &previousInt);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_)
        return;
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGINT, &previousInt, nullptr);
    // The notifier goes before its descriptor is closed, so it never watches a closed or reused
    // one.
    delete notifier_;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::readSignal() {
    unsigned char byte = 0;
    // Reads until the non-blocking socket is empty, since several signals may have queued up
    // behind one activation.
    while (::read(pipeFds[1], &byte, 1) == 1)
        Q_EMIT received(int(byte));
}
