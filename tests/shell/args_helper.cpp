// A program for the shell's tests: prints the name it was started by, its current VYR
// directory and its arguments, one per line, and ends with the code given as "exit=N".
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const char* cwd = std::getenv("VYR_CWD");
    std::printf("prog=%s\n", argv[0]);
    std::printf("cwd=%s\n", cwd ? cwd : "");
    int code = 0;
    for (int i = 1; i < argc; ++i) {
        std::printf("arg=%s\n", argv[i]);
        if (std::strncmp(argv[i], "exit=", 5) == 0) code = std::atoi(argv[i] + 5);
    }
    return code;
}
