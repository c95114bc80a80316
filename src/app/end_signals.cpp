/*
 * Carries process signals into the Qt event loop through a non-blocking pipe. OnEndSignal writes
 * to it and ReadSignals, run by a QSocketNotifier, drains it, so both pipe and notifier are made
 * before sigaction installs the handler. A later install call only swaps the callback behind
 * g_onSignal.
 */
#include "app/end_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
std::function<void(int)>* g_onSignal = nullptr;

extern "C" void OnEndSignal(int signal) {
    // write may change errno while the interrupted code is still about to test its own value.
    const int saved = errno;
    // One byte is enough: SIGTERM, 15, comes out of the pipe as 15.
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal the loop has still to read: nothing is lost.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

void ReadSignals() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        // An emptied pipe gives -1 with EAGAIN instead of blocking the user interface, which ends
        // the loop.
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i)
            if (g_onSignal && *g_onSignal) (*g_onSignal)(bytes[i]);
    }
}

}  // namespace

bool InstallEndSignals(std::function<void(int signal)> onSignal) {
    if (!QCoreApplication::instance()) return false;
    if (!g_onSignal) g_onSignal = new std::function<void(int)>;  // lives as long as the handlers
    *g_onSignal = std::move(onSignal);
    if (g_pipe[0] >= 0) return true;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] { ReadSignals(); });

    struct sigaction sa {};
    sa.sa_handler = OnEndSignal;
    sigemptyset(&sa.sa_mask);
    // Lets many interrupted system calls resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    bool ok = true;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(signal, &sa, nullptr) != 0) ok = false;
    }
    // A signal blocked by whoever started the program would never arrive.
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return ok;
}
