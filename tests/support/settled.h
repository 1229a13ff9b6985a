// Directories whose last change lies well in the past, for tests of what the kernel keeps
// between processes (it keeps only what was read well after a directory's last change).
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace brv::test {

// Puts the host directory's time stamp a second back, as if its last change were long past.
inline void Settle(const std::string& dir) {
    struct stat st;
    ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 1;
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0) << dir;
}

}  // namespace brv::test
