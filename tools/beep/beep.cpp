// beep: the kit's assembler sample ASM\SAMPLES\BEEP.EXE as a program of this platform. The
// sample sounds the speaker at 880 Hz for 150 ms and ends with result code 0; here the sound
// is the terminal's bell on standard output, with a line that says what was sounded.
#include <cstring>

#include "platform/kernel/files.h"

int main() {
    const char text[] = "\aBeep: 880 Hz for 150 ms\r\n";
    std::uint32_t written = 0;
    return krn::Write(krn::kStdOut, text, static_cast<std::uint32_t>(std::strlen(text)), written) == krn::err::Ok ? 0 : 1;
}
