// The process's id, kept current across a fork. The rule it keeps: asked of the host once per
// process, so that the checks of per-process state cost no call.
#include "platform/kernel/identity.h"

#include <pthread.h>
#include <unistd.h>

namespace krn::internal {

pid_t ThisProcess() {
    static pid_t pid = [] {
        ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
        return ::getpid();
    }();
    return pid;
}

}  // namespace krn::internal
