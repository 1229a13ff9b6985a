// Command output, error lines and file searches shared by the commands.
#include <cstdarg>
#include <cstdio>

#include "platform/kernel/errors.h"
#include "platform/kernel/paths.h"
#include "platform/shell/internal.h"

namespace vyrsh {

void Output::Write(std::string_view text) {
    if (handle_ == krn::kNoFile || error_ != krn::err::Ok || text.empty()) return;
    std::uint32_t actual = 0;
    if (krn::Rc rc = krn::Write(handle_, text.data(), static_cast<std::uint32_t>(text.size()), actual)) error_ = rc;
}

void Output::Line(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void Output::Format(const char* format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    if (n < 0) return;
    Write(std::string_view(buffer, static_cast<std::size_t>(n) < sizeof buffer ? static_cast<std::size_t>(n) : sizeof buffer - 1));
}

std::string ErrorLine(krn::Rc rc, std::string_view insert) {
    char number[16];
    std::snprintf(number, sizeof number, "SYS%04u: ", static_cast<unsigned>(rc % 10000));
    std::string text = krn::ErrorName(rc);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += '.';
    std::string line = number + text;
    if (!insert.empty()) {
        line += " - ";
        line += insert;
    }
    return line;
}

void ReportError(Output& out, krn::Rc rc, std::string_view insert) { out.Line(ErrorLine(rc, insert)); }

krn::Rc ExpandFiles(std::string_view pattern, std::uint32_t mask, std::vector<Match>& out) {
    out.clear();
    std::string full;
    if (krn::Rc rc = krn::FullPath(pattern, full)) return rc;
    std::string dir(krn::PathDirectory(full));
    krn::HDir h = -1;
    krn::FindEntry e;
    krn::Rc rc = krn::FindFirst(full, mask, h, e);
    if (rc == krn::err::NoMoreFiles) return krn::err::FileNotFound;
    if (rc) return rc;
    do out.push_back(Match{JoinPath(dir, e.name), e});
    while (krn::FindNext(h, e) == krn::err::Ok);
    krn::FindClose(h);
    return krn::err::Ok;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string r(dir);
    if (!r.empty() && r.back() != '\\' && r.back() != ':') r += '\\';
    r += name;
    return r;
}

bool IsDriveSpec(std::string_view arg) {
    return arg.size() == 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0]));
}

ShellState& State() {
    static ShellState state;
    return state;
}

}  // namespace vyrsh
