// The diskette plan: which files go on which diskette of a set.
//
// Files are taken in the order given and put on the current diskette while they fit; the
// next diskette starts when one does not. A file takes whole allocation units, and every
// directory a diskette holds takes one unit the first time a file below it lands there (the
// root costs nothing). The files of diskette 1 that must be there (the programs, READ.ME,
// DISK.NUM) are placed first, at the room kept for them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mkkit {

struct PlanFile {
    std::string path;          // from the diskette's root, "\" separated: "C\SAMPLES\HELLO.C"
    std::uint64_t size = 0;    // bytes (the room kept, for the fixed files of diskette 1)
};

struct PlannedDiskette {
    std::vector<std::size_t> files;   // indexes into the files given, in order
    std::uint64_t used = 0;           // bytes of whole units taken
};

// Whole units for `bytes`.
std::uint64_t RoundToUnits(std::uint64_t bytes, std::uint64_t unit);

// Plans `files` on diskettes of `capacity` bytes, with `fixed` first on diskette 1. Fixed
// files are indexes 0 .. fixed.size()-1 of the result, the others follow. Answers false with
// `error` set when a file, or the fixed files together, cannot fit a diskette at all.
bool PlanDiskettes(std::span<const PlanFile> fixed, std::span<const PlanFile> files, std::uint64_t capacity,
                   std::uint64_t unit, std::vector<PlannedDiskette>& out, std::string& error);

}  // namespace mkkit
