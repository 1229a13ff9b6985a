// File attributes kept with host files. Not for programs.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace krn::internal {

// Attributes kept in user.DOSATTRIB; `st` tells a directory from a file.
std::uint32_t ReadAttributesFd(int fd, const struct stat& st);
// `mayBeDirectory` false: the caller knows `fd` is a file, which spares asking the host.
bool WriteAttributesFd(int fd, std::uint32_t attributes, bool mayBeDirectory = true);
// The same for the entry `name` of the directory open as `dirFd` (any kind of handle; ""
// for the directory itself), not following a link there: for an object no open reaches (a
// file its owner may not read), reached through the handle all the same.
std::uint32_t ReadAttributesAt(int dirFd, const char* name, const struct stat& st);
bool WriteAttributesAt(int dirFd, const char* name, std::uint32_t attributes, const struct stat& st);

}  // namespace krn::internal
