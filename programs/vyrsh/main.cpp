// vyrsh, the command shell: "vyrsh /c LINE" runs one command line and ends with its result;
// "vyrsh" alone reads command lines after a prompt until "exit" or the end of input.
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "platform/shell/shell.h"

namespace {

void Usage(std::FILE* to) {
    std::fputs("Usage: vyrsh [/c LINE]\n"
               "  vyrsh /c LINE   runs one command line and ends with its result\n"
               "  vyrsh           reads command lines after the prompt until exit\n"
               "Commands: attrib cd cls copy del dir exit md type vol, X: (drive change), and the\n"
               "programs found in the current directory and on the machine's PATH.\n"
               "Output redirection: >FILE, >>FILE, >nul.\n",
               to);
}

// An exit status the host keeps: results above 255 would wrap (to 0 for 256), so they end as 255.
int ExitStatus(int result) { return result < 0 || result > 255 ? 255 : result; }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        std::string_view a = argv[1];
        if (a == "--help" || a == "-h" || a == "/?") {
            Usage(stdout);
            return 0;
        }
        if (!krn::SameName(a, "/c") && !krn::SameName(a, "-c")) {
            Usage(stderr);
            return 1;
        }
    }
    std::string error;
    if (!krn::OpenMachine(error)) {
        std::fprintf(stderr, "vyrsh: %s\n", error.c_str());
        return 1;
    }
    if (argc >= 2) {
        // The command line: the remaining arguments joined by blanks, so that it may be given
        // as one argument or as several.
        std::string line;
        for (int i = 2; i < argc; ++i) {
            if (i > 2) line += ' ';
            line += argv[i];
        }
        return ExitStatus(vyrsh::RunCommandLine(line));
    }
    return ExitStatus(vyrsh::RunInteractive());
}
