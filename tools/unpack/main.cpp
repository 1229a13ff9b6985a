// UNPACK.EXE / BKXFER.EXE: unpack SOURCE DESTINATION. Every line goes to standard output,
// ended by CR LF, so that a reader on a pipe sees each as it happens: at once, but for a line
// naming a source file ("D:\DIR\FILE"), which goes out with the line that follows it a
// moment later (a reader learns nothing from it alone, and one write a file instead of two
// halves the reader's wake-ups).
#include <string>
#include <string_view>

#include "platform/kernel/exitlist.h"
#include "platform/kernel/files.h"
#include "tools/unpack/unpack.h"

namespace {

std::string g_held;   // a source file's line, not yet written

void WriteOut(const std::string& text) {
    std::uint32_t actual = 0;
    krn::Write(krn::kStdOut, text.data(), static_cast<std::uint32_t>(text.size()), actual);
}

bool NamesASourceFile(std::string_view line) { return line.size() > 2 && line[1] == ':' && line[2] == '\\'; }

}  // namespace

int main(int argc, char** argv) {
    // No exit list until a temporary file needs one (the unpack code adds its routine then):
    // ended from outside before that, the utility leaves nothing behind, and a run spares the
    // list's signal thread.
    auto out = [](std::string_view line) {
        g_held += line;
        g_held += "\r\n";
        if (NamesASourceFile(line)) return;
        WriteOut(g_held);
        g_held.clear();
    };
    int code = unpack::Main(argc - 1, argv + 1, out);
    if (!g_held.empty()) WriteOut(g_held);
    krn::ExitProcess(static_cast<std::uint32_t>(code));
}
