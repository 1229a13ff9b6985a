// A program for the desktop's open command: prints its arguments and its current directory on
// the machine, and exits with the number of arguments.
#include <cstdio>
#include <string>

#include "platform/kernel/paths.h"

int main(int argc, char** argv) {
    std::string dir;
    std::uint32_t drive = 0, map = 0;
    krn::QueryCurrentDisk(drive, map);
    krn::QueryCurrentDir(0, dir);
    std::printf("program %s\n", argv[0]);
    for (int i = 1; i < argc; ++i) std::printf("arg %s\n", argv[i]);
    std::printf("cwd %c:\\%s\n", drive ? static_cast<char>('A' + drive - 1) : '?', dir.c_str());
    std::fflush(stdout);
    return argc - 1;
}
