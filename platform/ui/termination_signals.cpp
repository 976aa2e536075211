/*
 * Routes SIGTERM, SIGINT and SIGHUP through a process-wide socket pair: the handler writes one
 * byte to one end, and a QSocketNotifier on the other end calls onReadable from the event loop,
 * which drains the queued bytes and emits TerminationRequested once.
 */
#include "platform/ui/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace kyt {

namespace {

// The handler may only write to a descriptor; the notifier picks the byte up on the GUI thread.
int signalPipe[2] = {-1, -1};

// The write's result is dropped: on the nonblocking socket a full buffer just loses this byte, and
// the bytes already queued still wake the notifier.
extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(signalPipe[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // When the pair cannot be made, no handler is installed and the three signals keep their
    // earlier disposition.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::onReadable);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        std::signal(signal, SIG_DFL);
    for (int& fd : signalPipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void TerminationSignals::onReadable() {
    char bytes[16];
    // Several signals that arrive before the notifier fires are drained together, so they give one
    // emission; the nonblocking read ends the loop once nothing is left.
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    emit TerminationRequested();
}

} // namespace kyt
