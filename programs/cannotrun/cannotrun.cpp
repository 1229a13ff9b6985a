// cannotrun: the one program the kit puts in place of every program of it that cannot run on
// this machine (the samples that came built without their sources, the kit's tools, the
// interpreter of its command scripts). Started under any of those names, it says in one line
// why that program cannot run here and ends with exit code 1. The name it was started as
// (argument 0, the program's VYR path) chooses the line; like the beep sample it needs no
// library, so each copy on a diskette stays small.
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <string>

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

std::string FileName(const char* path) {
    std::string p = path ? path : "";
    std::size_t cut = p.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? p : p.substr(cut + 1);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    std::string name = FileName(argc > 0 ? argv[0] : nullptr);
    if (name.empty()) name = "This program";
    std::string line;
    if (name == "REXX.EXE") {
        // The kit's command scripts are started through the script interpreter.
        const std::string script = argc > 1 ? FileName(argv[1]) : std::string("A command script");
        line = script + " is a REXX script, and this machine has no REXX interpreter to run it, so it cannot run here.\n";
    } else {
        const char* why = kBuiltSample;
        for (const Reason& r : kReasons)
            if (name == r.name) why = r.why;
        line = name + " " + why + ".\n";
    }
    (void)!::write(2, line.data(), line.size());
    return 1;
}
