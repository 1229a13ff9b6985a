// The environment changes for started programs, kept under one lock: the thread that starts
// a program and the one that names its values may differ.
#include "platform/kernel/childenv.h"

#include <mutex>

namespace krn {

namespace {

struct Pending {
    std::mutex mu;
    ChildVariables changes;
};

Pending& P() {
    static Pending p;
    return p;
}

std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

void SetChildVariable(std::string_view name, std::optional<std::string> value) {
    std::lock_guard lk(P().mu);
    auto& always = P().changes.always;
    for (auto& [n, v] : always)
        if (n == name) {
            v = std::move(value);
            return;
        }
    always.emplace_back(std::string(name), std::move(value));
}

bool SetNextChildVariable(std::string_view name, std::string value) {
    std::lock_guard lk(P().mu);
    if (!P().changes.next.empty()) return false;
    P().changes.next.emplace_back(std::string(name), std::move(value));
    return true;
}

bool NextChildVariablesPending() {
    std::lock_guard lk(P().mu);
    return !P().changes.next.empty();
}

std::vector<std::string> ApplyChildVariables(const std::vector<std::string>& parent, const ChildVariables& changes) {
    auto changed = [&](std::string_view name) {
        for (const auto& [n, v] : changes.always)
            if (n == name) return true;
        for (const auto& [n, v] : changes.next)
            if (n == name) return true;
        return false;
    };
    std::vector<std::string> out;
    for (const std::string& e : parent)
        if (!changed(NameOf(e))) out.push_back(e);
    for (const auto& [n, v] : changes.always) {
        bool overridden = false;
        for (const auto& [nn, vv] : changes.next) overridden = overridden || nn == n;
        if (v && !overridden) out.push_back(n + "=" + *v);
    }
    for (const auto& [n, v] : changes.next) out.push_back(n + "=" + v);
    return out;
}

namespace internal {

ChildVariables TakeChildVariables() {
    std::lock_guard lk(P().mu);
    ChildVariables c;
    c.always = P().changes.always;
    c.next = std::move(P().changes.next);
    P().changes.next.clear();
    return c;
}

void GiveBackNextChildVariables(std::vector<std::pair<std::string, std::string>> next) {
    if (next.empty()) return;
    std::lock_guard lk(P().mu);
    // Values named meanwhile for the next program are the newer ones.
    if (P().changes.next.empty()) P().changes.next = std::move(next);
}

}  // namespace internal

}  // namespace krn
