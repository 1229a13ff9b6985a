// Shell internals shared by its source files; not for programs.
#pragma once
#include <cstdint>
#include <initializer_list>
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

// Numbers of the shell's own messages in the system message file.
namespace msgno {
inline constexpr std::uint32_t Syntax = 1000;        // the syntax of the command is incorrect
inline constexpr std::uint32_t NotCommand = 1001;    // %1 is not a command or program
inline constexpr std::uint32_t Copied = 1002;        // %1 file(s) copied
inline constexpr std::uint32_t VolumeLabel = 1003;   // drive %1, label %2
inline constexpr std::uint32_t NoLabel = 1004;       // drive %1 has no label
inline constexpr std::uint32_t Serial = 1005;        // serial number %1
inline constexpr std::uint32_t DirectoryOf = 1006;   // directory %1
inline constexpr std::uint32_t FilesBytes = 1007;    // %1 files, %2 bytes
inline constexpr std::uint32_t DirsFree = 1008;      // %1 directories, %2 bytes free
inline constexpr std::uint32_t NoFile = 1009;        // file not found: %1
inline constexpr std::uint32_t OntoItself = 1010;    // a file cannot be copied onto itself
inline constexpr std::uint32_t Exists = 1011;        // %1 exists already
inline constexpr std::uint32_t NoDrive = 1012;       // no drive %1
inline constexpr std::uint32_t BadParameter = 1013;  // parameter %1 is not valid
inline constexpr std::uint32_t DeleteAll = 1014;     // delete all files in %1 (Y/N)?
}  // namespace msgno

// Message `number` of the system message file with its insertion texts: errors as
// "SYSnnnn: text", other messages as they stand. A machine without a usable message file gets
// the kit's own texts, built in.
std::string MessageLine(std::uint32_t number, std::initializer_list<std::string_view> insertions = {});
void Say(Output& out, std::uint32_t number, std::initializer_list<std::string_view> insertions = {});

// Reports kernel code `rc`: the name it concerns on a line of its own (when given), then the
// code's message. An unknown drive is reported by its own message, naming the drive.
void ReportError(Output& out, krn::Rc rc, std::string_view name = {});

// The usual refusals; each reports and answers its result code.
int SyntaxError(Output& out);                       // InvalidParameter
int BadParameter(Output& out, std::string_view p);  // InvalidParameter
int NoFile(Output& out, std::string_view name);     // FileNotFound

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
// (FindFirst's attribute filter). Answers NoMoreFiles when nothing matches.
krn::Rc ExpandFiles(std::string_view pattern, std::uint32_t mask, std::vector<Match>& out);

// "C:\DIR" + "NAME", with one backslash between.
std::string JoinPath(std::string_view dir, std::string_view name);

// Whether `arg` is a drive alone ("C:").
bool IsDriveName(std::string_view arg);

// Shell state of this process.
struct ShellState {
    bool exitRequested = false;
    int exitCode = 0;
};
ShellState& State();

}  // namespace vyrsh
