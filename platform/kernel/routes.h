// Routes kept between processes: the stored form of a directory path spelt otherwise than it
// is stored, so that a process new to it reaches the directory with one look at each
// directory on the way instead of reading each one's kept listing. Not for programs.
//
// A route is a file in the machine directory's "cache" folder, named for the drive and the
// spelling, that holds, for every directory on the way, its device, inode and time stamp and
// the stored name of the next component. It is written only when each of those directories
// last changed well before, and followed only while each is exactly as recorded (and no link):
// any change to one moves its time stamp. What a route answers is only ever names of the same
// letters as the ones typed, in the same directories, as a kept listing's are.
#pragma once
#include <string>
#include <span>
#include <string_view>
#include <vector>

namespace krn::internal {

// Whether this process has not yet tried a route for the directory components `typed` (the
// path's components but the last, as spelt) on the drive whose host directory is `root`; it
// counts as tried from now on (until the caches are dropped): a process that goes on using a
// path has listings of its own.
bool FirstTryOfRoute(const std::string& root, std::span<const std::string_view> typed);

// Follows the kept route for `typed`: true with their stored forms in `stored` when one holds
// for the directories as they are now.
bool FollowKeptRoute(const std::string& root, std::span<const std::string_view> typed,
                     std::vector<std::string>& stored);

// Keeps the route just found from `typed` to `stored` (no links on the way), when every
// directory on it last changed well before now.
void KeepRoute(const std::string& root, std::span<const std::string_view> typed,
               const std::vector<std::string>& stored);

// Forgets which spellings this process has tried.
void ForgetTriedRoutes();

}  // namespace krn::internal
