// Shell internals shared by its source files; not for programs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/search.h"

namespace vyrsh {

struct CommandLine;

// Where a command's output goes: a kernel handle, or nowhere. Lines end in CR LF. The first
// write error is kept; later writes are dropped.
class Output {
public:
    explicit Output(krn::HFile handle, bool console) : handle_(handle), console_(console) {}
    static Output Discard() { return Output(krn::kNoFile, false); }

    void Write(std::string_view text);
    void Line(std::string_view text = {});
    // printf-style, into a bounded buffer (longer results are cut, never overrun).
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool Console() const { return console_; }   // unredirected standard output
    krn::Rc Error() const { return error_; }

private:
    krn::HFile handle_;
    bool console_;
    krn::Rc error_ = krn::err::Ok;
};

// The message of kernel code `rc` as the message file words it, with `insert` for its first
// insertion text; the line "SYSnnnn: text". When the message has no place for the insertion
// and `insert` is not empty, the name follows the text after a dash.
std::string ErrorLine(krn::Rc rc, std::string_view insert = {});
void ReportError(Output& out, krn::Rc rc, std::string_view insert = {});

// A built-in command: its output, its arguments; answers its result.
using BuiltinFunction = int (*)(Output& out, const CommandLine& line);
struct Builtin {
    const char* name;
    BuiltinFunction function;
};
// The built-in command called `name` (any case), or nullptr.
const Builtin* FindBuiltin(std::string_view name);

// A file found by a search: its full VYR path and what the search told of it.
struct Match {
    std::string path;
    krn::FindEntry entry;
};
// The files `pattern` names (wildcards in its last component) that `mask` lets through
// (FindFirst's attribute filter). Answers FileNotFound when nothing matches.
krn::Rc ExpandFiles(std::string_view pattern, std::uint32_t mask, std::vector<Match>& out);

// "C:\DIR" + "NAME", with one backslash between.
std::string JoinPath(std::string_view dir, std::string_view name);

// Whether `arg` is a drive alone ("C:").
bool IsDriveSpec(std::string_view arg);

// Shell state of this process.
struct ShellState {
    bool exitRequested = false;
    int exitCode = 0;
};
ShellState& State();

}  // namespace vyrsh
