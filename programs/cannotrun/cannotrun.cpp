// cannotrun: the one program the kit puts in place of every program of it that cannot run on
// this machine (the samples that came built without their sources, the kit's tools). Started
// under any of those names, it says in one line why that program cannot run here and ends
// with exit code 1. The name it was started as
// (argument 0, the program's VYR path) chooses the line. Like the beep sample it uses only
// the C library, so that each of its many copies on the diskettes stays small in every build.
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

struct Reason {
    const char* name;   // the program's file name, upper case
    const char* why;
};

constexpr const char* kBuiltSample =
    "is a sample that comes built for another processor and without its source, so it cannot run here";
constexpr const char* kTool =
    "is a tool of the kit built for another processor, so it cannot run here; the samples build with "
    "the host's compiler against the kit's headers";

constexpr Reason kReasons[] = {
    {"RAPIDEX.EXE", "is the quick reference built for another processor, so it cannot run here; the "
                    "reference books hold the same text"},
    {"RCOMP.EXE", kTool},
    {"DLGEDIT.EXE", kTool},
    {"ICONEDIT.EXE", kTool},
    {"QA.EXE", "is the questions-and-answers reader built for another processor, so it cannot run here"},
};

// The last component of a VYR or host path, upper case, cut to fit `out`.
void FileName(const char* path, char* out, std::size_t size) {
    const char* name = path ? path : "";
    for (const char* p = name; *p; ++p)
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
    std::size_t n = 0;
    for (; name[n] && n + 1 < size; ++n) out[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[n])));
    out[n] = '\0';
}

}  // namespace

int main(int argc, char** argv) {
    char name[64], line[512];
    FileName(argc > 0 ? argv[0] : nullptr, name, sizeof name);
    if (!name[0]) std::strcpy(name, "This program");
    const char* why = kBuiltSample;
    for (const Reason& r : kReasons)
        if (std::strcmp(name, r.name) == 0) why = r.why;
    std::snprintf(line, sizeof line, "%s %s.\n", name, why);
    (void)!::write(2, line, std::strlen(line));
    return 1;
}
