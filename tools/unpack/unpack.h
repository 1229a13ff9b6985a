// The unpack utility: expands the packed files that match a source pattern into a destination
// directory, and copies files that are not packed unchanged.
//
// Output lines, each ended by CR LF by the program:
//   "A:\SAMPLES\HELLO.C"             information (":" second): the source file now taken
//   "-C:\BRENVK21\C\SAMPLES\HELLO.C" a file about to be written, by its full destination path
//   " 3 file(s) written."           the end of a successful run (leading blank)
//   "SYS0032: The process ..."      the one error line of a failed run: three letters, a
//                                    four-digit message number, the message text
//
// The "-" line comes before the file is written, so after a failure the last one names the
// file that failed. Every file is written beside its target under a temporary name and
// renamed into place, so a failure leaves no half-written file and the old file, if any,
// untouched. A packed file is checked through (names, headers, lengths) before anything of it
// is written, and its members are put in place only once every one of them has been written
// and its data found good: a damaged package, or one that does not fit, changes nothing.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"

namespace unpack {

// Receives one output line, without its line end.
using LineFn = std::function<void(std::string_view line)>;

// Longest line the utility writes; the installer reads lines into 260-byte buffers.
inline constexpr std::size_t kMaxLine = 259;

struct Totals {
    std::uint32_t files = 0;   // files written
};

// Unpacks `source` (a file, a directory, or a pattern with wildcards in its last component)
// into `destination` (a directory; a bare drive "C:" means its root, which the debug kit's
// packages expect). Writes the information and "-" lines through `out`, but not the end line
// nor the error line: it answers 0 or the code of the failure, and the caller reports it.
krn::Rc Unpack(std::string_view source, std::string_view destination, const LineFn& out, Totals& totals);

// The error line for code `rc`: the message of the system message file, or, when that cannot
// be had, the number with the message service's explanation. Cut to kMaxLine characters.
std::string ErrorLine(krn::Rc rc);

// The end line of a successful run.
std::string EndLine(const Totals& totals);

// The whole program: arguments as given after the program name; writes every line through
// `out` and answers the exit code (0, or the error code when it is below 256, else 1).
int Main(int argc, const char* const* argv, const LineFn& out);

}  // namespace unpack
