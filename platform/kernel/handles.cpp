// The handle table. The rule it keeps: one entry a host descriptor, set when the kernel opens
// it and forgotten when the kernel closes it; nothing else of the kernel is known here.
#include "platform/kernel/handles.h"

#include <mutex>
#include <unordered_map>

namespace krn::internal {

namespace {
std::mutex g_handleMutex;
std::unordered_map<int, HandleInfo> g_handles;
}  // namespace

void RegisterHandle(int fd, const HandleInfo& info) {
    std::lock_guard lock(g_handleMutex);
    g_handles[fd] = info;
}

void ForgetHandle(int fd) {
    std::lock_guard lock(g_handleMutex);
    g_handles.erase(fd);
}

bool LookupHandle(int fd, HandleInfo& info) {
    std::lock_guard lock(g_handleMutex);
    auto it = g_handles.find(fd);
    if (it == g_handles.end()) return false;
    info = it->second;
    return true;
}

}  // namespace krn::internal
