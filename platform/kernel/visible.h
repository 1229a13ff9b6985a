// Text from the host (file names, volume labels, lines of configuration files) made safe to
// show on a terminal or write into a log.
#pragma once
#include <string>
#include <string_view>

namespace krn {

// `text` with every control character shown as "<XX>" (its code in hexadecimal): the C0
// controls 0x00-0x1F, DEL 0x7F and the C1 controls U+0080-U+009F in their UTF-8 form. Those
// would otherwise move the cursor, clear the screen, retitle the terminal or end a line early.
// "<" and ">" cannot stand in a VYR name, so a shown name cannot be mistaken for another one.
// Everything else, single bytes of a code page such as 437 included, stays as it is.
std::string VisibleText(std::string_view text);

}  // namespace krn
