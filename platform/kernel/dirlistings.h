// The process's listings of host directories, for the lookup of a name in another case. Not
// for programs.
//
// A listing belongs to this process alone and is read through a directory handle; it holds
// while the directory's (device, inode, change time) stay those it was read at, and it
// follows this process's own changes (a name added or removed) without a new read. A listing
// read within a moment of the directory's last change answers once only: a host that stamps
// directories with a coarse clock could hide a later change by another process in the same
// tick. (A change another process makes in the very tick of this process's own change is
// the one it can miss, until the directory changes again; a name spelt exactly as stored is
// found whatever the listing holds.) Nothing is kept between processes.
#pragma once
#include <dirent.h>

#include <string>
#include <string_view>

namespace krn::internal {

// A name as listings compare it: ASCII letters folded to lower case.
std::string FoldedName(std::string_view name);

// Looks `name` up in the listing of the directory open as `dirFd` (any kind of handle): the
// exact name, else the first in byte order of the names that differ from it only in case.
// Answers false when there is none or the directory cannot be read; `stored` and `type`
// (DT_DIR, DT_REG, DT_LNK, ... or DT_UNKNOWN) receive what was found.
bool FindListed(int dirFd, std::string_view name, std::string& stored, unsigned char& type);

// This process added or removed `name` in the directory open as `dirFd`: a listing of it is
// brought up to date and stamped with the directory's status after the change.
void NoteNameAdded(int dirFd, std::string_view name, unsigned char type);
void NoteNameRemoved(int dirFd, std::string_view name);
// Starts a lookup: a change noted after it asks the directory's status unless the lookup did.
void ForgetLastLookup();
// A directory moved or removed with everything in it: the listings below it cannot be told,
// so all go.
void ForgetListings();

}  // namespace krn::internal
