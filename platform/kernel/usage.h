// A drive's usage against its size cap (see usage.cpp): the one interface the kernel's writers
// use. Not for programs.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kernel/errors.h"

namespace krn::internal {

// Where bytes count: in the drive's files, or in files with no name yet that this process
// writes (unplaced: counted against the cap while the process lives, and dropped by the next
// user of the record once it has ended, killed or not).
enum class Counted { InFiles, Unplaced };

// The file a counted change touches: `leaf` in the directory open as `dirFd`, or the open file
// `fd` (with `leaf` empty).
struct CountedFile {
    int dirFd = -1;
    std::string leaf;
    int fd = -1;
};

// What the bytes of a counted change are: new to the drive (written, copied in, removed), or
// moved within it (a rename over the file: only the file replaced leaves the count).
enum class Bytes { New, MovedWithin };

// The size a file will have after a change, from its size before.
using SizeAfter = std::function<std::uint64_t(std::uint64_t sizeBefore)>;

class DriveUsage {
public:
    // The room a drive's files may take now (its cap, or its medium's size); 0: no limit.
    static std::uint64_t Limit(char drive);
    // Free bytes a drive offers now: limit − used, at most what the host has.
    static Rc FreeBytes(char drive, std::uint64_t& freeBytes);

    // Called before the kernel changes anything on `drive`: the process's mark goes into the
    // drive's record (once), so that the next user counts the drive afresh if it is killed.
    static void BeforeChange(char drive);

    // Runs `change` (answering 0 or an errno value) on `file` under the drive's lock, the bytes
    // counted following the file's size as measured just before and just after. Answers
    // DiskFull without running it when the size `after` gives would take the drive past its
    // limit. Two writers of the same file at once are counted one after the other.
    static Rc Change(char drive, const CountedFile& file, const SizeAfter& after, const std::function<int()>& change,
                     Bytes bytes = Bytes::New);

    // Files with no name yet: `growth` reserved for one (from the process's credit where it
    // holds), DiskFull when it does not fit.
    static Rc ReserveUnplaced(char drive, std::uint64_t growth);
    // An unnamed file shrank or went away with its handle.
    static void ReleaseUnplaced(char drive, std::uint64_t bytes);
    // The unnamed file open as `fd` got a new name: its bytes count in the drive's files from the
    // process's next change of the record.
    static void PlacedNew(char drive, int fd);
    // The unnamed file open as `fd` is put over `leaf` in the directory `dirFd` by `place`: its
    // bytes go into the drive's files and the replaced file's leave them, under one lock.
    static Rc PlacedOver(char drive, int fd, int dirFd, const std::string& leaf, const std::function<int()>& place);

    // What the process left for later goes into the records: when it starts a program
    // (`ending` false) and when it ends (its mark leaves the records too).
    static void Settle(bool ending);
    // Another machine was opened: what the process holds goes back to the records it came from.
    static void ForgetMachine();

    // Counts the drive afresh now (for tests and tools: the answer is the bytes of its files).
    static std::uint64_t Recount(char drive);
};

}  // namespace krn::internal
