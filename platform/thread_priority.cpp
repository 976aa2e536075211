#include "platform/thread_priority.h"

#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kyt {

namespace {

// On Linux a thread has a nice value of its own, addressed by its thread id.
id_t ThreadId() {
    return id_t(::syscall(SYS_gettid));
}

// Ten steps below normal: about a tenth of a normal thread's share when both want the same CPU.
constexpr int WorkerNiceness = 10;

} // namespace

void LowerThreadPriority() {
    const int now = ThreadNiceness();
    if (now < WorkerNiceness)
        ::setpriority(PRIO_PROCESS, ThreadId(), WorkerNiceness);
}

int ThreadNiceness() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, ThreadId());
    return errno == 0 ? nice : 0;
}

} // namespace kyt
