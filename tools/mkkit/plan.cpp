// The diskette plan.
#include "tools/mkkit/plan.h"

#include <set>
#include <string_view>

namespace mkkit {

// Deals files out to diskettes in one pass, in the order given, and never goes back to fill a gap
// on an earlier one. Filling is the diskette being filled: Cost prices a file against the
// directories already there, and Add must follow with that same price before anything else is
// added. Sizes are rounded up, so 513 bytes in units of 512 take 1024, and a unit of 0 leaves them
// unchanged.
std::uint64_t RoundToUnits(std::uint64_t bytes, std::uint64_t unit) {
    if (unit == 0) return bytes;
    return (bytes + unit - 1) / unit * unit;
}

namespace {

// The directories a path lies in, outermost first ("C", "C\SAMPLES" for "C\SAMPLES\X.C"),
// compared without regard to case.
std::vector<std::string> Parents(std::string_view path) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\') continue;
        std::string d(path.substr(0, i));
        for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        out.push_back(std::move(d));
    }
    return out;
}

struct Filling {
    PlannedDiskette disk;
    std::set<std::string> dirs;

    // With units of 512, a 100-byte C\SAMPLES\X.C costs 1536 on an empty diskette, one unit each
    // for the file, C and C\SAMPLES; a second such file beside it costs 512.
    std::uint64_t Cost(const PlanFile& f, std::uint64_t unit) const {
        std::uint64_t cost = RoundToUnits(f.size, unit);
        for (const auto& d : Parents(f.path))
            if (!dirs.count(d)) cost += unit;
        return cost;
    }
    void Add(std::size_t index, const PlanFile& f, std::uint64_t cost) {
        disk.files.push_back(index);
        disk.used += cost;
        for (auto& d : Parents(f.path)) dirs.insert(std::move(d));
    }
};

}  // namespace

bool PlanDiskettes(std::span<const PlanFile> fixed, std::span<const PlanFile> files, std::uint64_t capacity,
                   std::uint64_t unit, std::vector<PlannedDiskette>& out, std::string& error) {
    out.clear();
    Filling cur;
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        std::uint64_t cost = cur.Cost(fixed[i], unit);
        if (cur.disk.used + cost > capacity) {
            error = "the files of diskette 1 do not fit a diskette of " + std::to_string(capacity) + " bytes";
            return false;
        }
        cur.Add(i, fixed[i], cost);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const PlanFile& f = files[i];
        std::uint64_t cost = cur.Cost(f, unit);
        if (cur.disk.used + cost > capacity) {
            if (!cur.disk.files.empty()) {
                out.push_back(std::move(cur.disk));
                cur = Filling{};
            }
            // Priced again, because the new diskette holds none of the directories yet.
            cost = cur.Cost(f, unit);
            if (cost > capacity) {
                error = f.path + " (" + std::to_string(f.size) + " bytes) does not fit a diskette of " +
                        std::to_string(capacity) + " bytes";
                out.clear();
                return false;
            }
        }
        cur.Add(fixed.size() + i, f, cost);
    }
    // With no files at all the plan still has one empty diskette.
    if (!cur.disk.files.empty() || out.empty()) out.push_back(std::move(cur.disk));
    return true;
}

}  // namespace mkkit
