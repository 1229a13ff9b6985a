// Drive usage records for size caps (see usage.cpp). Not for programs; the kernel's writers
// reach them through the room and usage calls of internal.h.
#pragma once
#include <cstdint>
#include <string>

namespace krn::internal {

// Where bytes count: in the drive's files, or in files with no name yet that this process
// writes (unplaced: counted against the cap while the process lives, and dropped by the next
// user of the record once it has ended, killed or not).
enum class Counted { InFiles, Unplaced };

// Bytes the drive's files take, and those of files not placed yet. `recheck`: look for host
// changes even when this process has looked already.
std::uint64_t DriveBytesUsed(char drive, bool recheck);
// Counts `growth` (as `counted`) when the drive stays within `limit` with it; answers whether
// it does.
bool TryReserve(char drive, std::uint64_t growth, std::uint64_t limit, bool recheck, Counted counted);
// Counts a change of the bytes used.
void CountUsage(char drive, std::int64_t delta, Counted counted);
// This process placed an unplaced file of `bytes`, replacing a file of `replaced` bytes (0:
// none): they count in the drive's files, at once when a file was replaced, otherwise from
// the process's next change of the record (see usage.cpp).
void CountPlaced(char drive, std::uint64_t bytes, std::uint64_t replaced);
// A name was created, removed or renamed in `relDir` (relative to the root) by the kernel; a
// directory that no longer exists is dropped with everything below it.
void RestampDirectory(char drive, const std::string& relDir);
// The same, left for the next change of the drive's record: a file just created or renamed is
// most often followed by another write, which changes the record anyway. A restamp left undone
// when the process is killed costs only a recount by the next user.
void RestampLater(char drive, const std::string& relDir);
// Applies every restamp left for later and gives back the room reserved ahead for files with
// no name, before another process may look at the records: when a program is started and
// when the process ends.
void SettleRecords();
// The drive is counted afresh now (after a change the record cannot follow, such as a
// directory moved with everything in it).
void ForgetUsageRecord(char drive);
// Looks for host changes once per process, before the process's own first change: a change
// this process then makes is told from the host's.
void CheckInUsage(char drive);
// The process looks for host changes again at its next use of every record.
void ForgetCheckedRecords();

}  // namespace krn::internal
