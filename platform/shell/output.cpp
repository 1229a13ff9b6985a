// Command output, error lines and file searches shared by the commands.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/paths.h"
#include "platform/kernel/visible.h"
#include "platform/msgfile/msgfile.h"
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

namespace {

// The kit's own message file, for a machine that lacks one (or has a damaged one).
const krn::msg::MessageFile* BuiltinMessages() {
    static const krn::msg::MessageFile* file = [] {
        static krn::msg::MessageFile f;
        return krn::msg::Parse(krn::msg::SystemMessageFile(), f) == krn::err::Ok ? &f : nullptr;
    }();
    return file;
}

// The name, as stored on disk, of the file that the kernel's lookup finds for `full` (a name
// without wildcards); NoMoreFiles when it finds none.
krn::Rc FoundName(const std::string& full, std::string& name) {
    krn::ResolvedPath r;
    if (krn::Rc rc = krn::ResolvePath(full, r)) return rc;
    if (!r.exists) return krn::err::NoMoreFiles;
    name = std::string(krn::PathName(r.vyrPath));
    return krn::err::Ok;
}

}  // namespace

std::string MessageLine(std::uint32_t number, std::initializer_list<std::string_view> insertions) {
    // Insertions are names and labels from the host: shown with their control characters
    // made visible.
    std::vector<std::string> shown;
    for (std::string_view i : insertions) shown.push_back(krn::VisibleText(i));
    std::vector<std::string_view> views(shown.begin(), shown.end());
    std::span<const std::string_view> ins(views.data(), views.size());
    krn::Rc rc = krn::err::Ok;
    std::string text = krn::MessageText(number, ins, krn::kSystemMessageFile, &rc);
    if (rc == krn::msgerr::FileUnreadable || rc == krn::msgerr::BadFormat) {
        if (const krn::msg::MessageFile* f = BuiltinMessages())
            if (const krn::msg::Message* m = f->Find(number)) text = krn::msg::Format(f->component, *m, ins);
    }
    return text;
}

void Say(Output& out, std::uint32_t number, std::initializer_list<std::string_view> insertions) {
    out.Line(MessageLine(number, insertions));
}

void ReportError(Output& out, krn::Rc rc, std::string_view name) {
    if (rc == krn::err::InvalidDrive && !name.empty()) {
        std::string_view drive = name.size() >= 2 && name[1] == ':' ? name.substr(0, 2) : name;
        Say(out, msgno::NoDrive, {drive});
        return;
    }
    if (!name.empty()) out.Line(krn::VisibleText(name));
    Say(out, rc);
}

int SyntaxError(Output& out) {
    Say(out, msgno::Syntax);
    return static_cast<int>(krn::err::InvalidParameter);
}

int BadParameter(Output& out, std::string_view p) {
    Say(out, msgno::BadParameter, {p});
    return static_cast<int>(krn::err::InvalidParameter);
}

int NoFile(Output& out, std::string_view name) {
    Say(out, msgno::NoFile, {name});
    return static_cast<int>(krn::err::FileNotFound);
}

krn::Rc ExpandFiles(std::string_view pattern, std::uint32_t mask, std::vector<Match>& out) {
    out.clear();
    std::string full;
    if (krn::Rc rc = krn::FullPath(pattern, full)) return rc;
    // The directory as stored on disk, so that names are shown as the files are called.
    std::string dir(krn::PathDirectory(full));
    krn::ResolvedPath r;
    if (krn::ResolvePath(dir, r) == krn::err::Ok && r.exists) dir = r.vyrPath;
    // A name without wildcards is the one file the kernel's name lookup finds, not every file
    // whose name differs from it only in case.
    std::string only;
    if (!krn::HasWildcards(krn::PathName(full)))
        if (krn::Rc rc = FoundName(full, only)) return rc;
    krn::HDir h = -1;
    krn::FindEntry e;
    krn::Rc rc = krn::FindFirst(full, mask, h, e);
    if (rc) return rc;
    // The entries for the directory itself and its parent are no files to act on.
    do
        if (e.name != "." && e.name != ".." && (only.empty() || e.name == only)) out.push_back(Match{JoinPath(dir, e.name), e});
    while (krn::FindNext(h, e) == krn::err::Ok);
    krn::FindClose(h);
    return !only.empty() && out.empty() ? krn::err::NoMoreFiles : krn::err::Ok;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    std::string r(dir);
    if (!r.empty() && r.back() != '\\' && r.back() != ':') r += '\\';
    r += name;
    return r;
}

bool IsDriveName(std::string_view arg) {
    return arg.size() == 2 && arg[1] == ':' && std::isalpha(static_cast<unsigned char>(arg[0]));
}

ShellState& State() {
    static ShellState state;
    return state;
}

}  // namespace vyrsh
