// The system message service: numbered messages from a message file, with insertion texts.
//
// A message has a number, a type and a text. Error and warning messages come out with the
// file's component prefix and the number in front ("SYS0002: The system cannot find the file
// specified."); information and prompt messages come out as they stand. "%1" to "%9" in a
// text are replaced by the insertion texts; a "%n" without an insertion text stays as it is.
// Texts carry no line end of their own; the caller adds one.
//
// Message files are compiled from a text source (kit/messages/QMS001.txt):
//
//   # comment
//   component SYS
//   0002 E The system cannot find the file specified.
//   1001 I %1 file(s) copied.
//
// one message per line: a decimal number, a type letter (E error, W warning, I information,
// P prompt, H help), one blank, the text. "\n" in a text is a line break (carriage return,
// line feed), "\\" a backslash.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"

namespace krn {

inline constexpr const char* kSystemMessageFile = "QMS001.MSG";

// Result codes of the message service besides 0 and the kernel's file codes.
namespace msgerr {
inline constexpr Rc NotFound = 317;        // the file has no message of that number
inline constexpr Rc FileUnreadable = 318;  // the message file cannot be found or read
inline constexpr Rc BadFormat = 319;       // the message file is damaged
inline constexpr Rc InsertionCount = 320;  // more than nine insertion texts
}  // namespace msgerr

// Fetches message `number` from message file `file` into `buffer` of `size` bytes, with
// `count` insertion texts, and stores in `length` the number of characters written.
//
// `file` without a drive or directory is looked for in the system directory (boot drive
// "\VYR") and then in each directory of the machine's PATH. The text is cut to `size` - 1
// characters (answer BufferOverflow, 111) and always followed by a NUL, so that a caller may
// end its text at `length` without writing past the buffer. When the number is missing or the
// file cannot be used, the buffer receives a text that says so, and the answer is the code.
Rc GetMessage(const char* const* insertions, std::uint32_t count, char* buffer, std::uint32_t size,
              std::uint32_t number, std::string_view file, std::uint32_t& length);

// The same as a string: the message text, or the service's text about why there is none.
// `rc`, when given, receives the service's answer.
std::string MessageText(std::uint32_t number, std::span<const std::string_view> insertions = {},
                        std::string_view file = kSystemMessageFile, Rc* rc = nullptr);

namespace msg {

struct Message {
    std::uint32_t number = 0;
    char type = 'E';
    std::string text;   // as stored: insertions unfilled, line breaks as CR LF
};

struct MessageFile {
    std::string component;            // three letters, "SYS"
    std::vector<Message> messages;    // ascending by number
    const Message* Find(std::uint32_t number) const;
};

// Compiles a message source into the binary message file `out`. On failure answers false and
// sets `error` to "LINE: what is wrong" (duplicate numbers, bad type, numbers over 9999, ...).
bool Compile(std::string_view source, std::string& out, std::string& error);

// Parses and checks a binary message file. Answers 0 or msgerr::BadFormat.
Rc Parse(std::string_view bytes, MessageFile& out);

// Formats a stored message: prefix for errors and warnings, insertions filled in.
std::string Format(std::string_view component, const Message& m, std::span<const std::string_view> insertions);

// The kit's own message source (kit/messages/QMS001.txt, compiled in) and its compiled form,
// for the tools that put QMS001.MSG on a machine.
std::string_view SystemSource();
const std::string& SystemMessageFile();

}  // namespace msg
}  // namespace krn
