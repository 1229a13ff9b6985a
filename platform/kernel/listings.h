// The process's cache of host directory listings, for case-insensitive name lookup. Not for
// programs.
//
// A listing is checked against its directory's identity and change time, and read again when
// they moved; one read within a moment of the directory's last change is used once only, as
// the host's coarse clock could hide a later change in the same tick. A large listing that
// went stale is from then on kept current by the host's change notification (inotify)
// instead: every entry created, renamed or removed in it, by this process or any other, is
// applied to the listing before the next lookup, so filling a large directory never reads it
// again; so is a listing looked up many times, whose lookups then need no stat. Others are
// not watched: a watch costs its process about two milliseconds when the process ends, more
// than a short-lived program saves by it.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace krn::internal {

// A name as the listings compare it: folded to lower case, so that names differing only in
// case share it.
std::string FoldedName(std::string_view name);

struct ListedName {
    std::string stored;                 // the name as the host directory holds it
    unsigned char type = DT_UNKNOWN;    // DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN
};

// Whether the directory whose status is `st` last changed well before now: any later change
// then moves its time stamp, even on a host whose clock for them is coarse.
bool ChangedLongAgo(const struct stat& st);

// Applies every change notified since the last call. Cheap when nothing changed.
void CatchUpListings();

// For a kernel call that looks up several paths: changes are caught up once, when it starts,
// and not again by each lookup in it on this thread (the lookups are moments apart, and a
// change made meanwhile is concurrent with the call either way).
class CatchUpOnce {
public:
    CatchUpOnce();
    ~CatchUpOnce();
    CatchUpOnce(const CatchUpOnce&) = delete;
    CatchUpOnce& operator=(const CatchUpOnce&) = delete;
    static bool Active();

private:
    bool outer_;
};

// Looks `name` up in the listing of host directory `dir` (a path without symbolic links):
// the exact name first, then any name that differs only in case. Answers false when no such name exists or the directory
// cannot be read.
bool FindListed(const std::string& dir, std::string_view name, ListedName& found);

// The same from a watched listing only, which needs no call to the host: NotWatched when
// `dir` has none. `mayWatch` (for a directory on the way to another object) counts the
// lookups, and reads and watches a directory passed through often.
enum class Watched { Found, Missing, NotWatched };
Watched FindWatched(const std::string& dir, std::string_view name, ListedName& found, bool mayWatch);

// The same from a listing at hand without reading the directory: watched, current in this
// process, or kept by another process (NotWatched when there is none).
Watched FindAtHand(const std::string& dir, std::string_view name, ListedName& found);

// Records a type learnt by a stat of `dir`/`name`, so that the next lookup needs none.
void NoteListedType(const std::string& dir, std::string_view name, unsigned char type);

// Forgets every listing (and every watch).
void ForgetListings();

}  // namespace krn::internal
