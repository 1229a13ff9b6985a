// The list of per-process resets. The rule it keeps: it knows none of the state it resets, so
// that every kernel file may register with it.
#include "platform/kernel/resets.h"

#include <mutex>
#include <vector>

namespace krn::internal {

namespace {
struct Resets {
    std::mutex mutex;
    std::vector<void (*)()> all;
};
Resets& TheResets() {
    static Resets r;
    return r;
}
}  // namespace

void AddProcessReset(void (*reset)()) {
    Resets& r = TheResets();
    std::lock_guard lock(r.mutex);
    r.all.push_back(reset);
}

void ResetProcessState() {
    Resets& r = TheResets();
    std::vector<void (*)()> all;
    {
        std::lock_guard lock(r.mutex);
        all = r.all;
    }
    for (auto reset : all) reset();
}

}  // namespace krn::internal
