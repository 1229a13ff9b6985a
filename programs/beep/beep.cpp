// beep: the kit's assembler sample ASM\SAMPLES\BEEP.EXE as a program of this platform. The
// sample sounds the speaker at 880 Hz for 150 ms and ends with result code 0; here the sound
// is the terminal's bell on standard output, with a line that says what was sounded. Like the
// assembler sample it needs no library: a sample travels packed on a diskette of the kit and
// stays as small as the sample it stands for, in every build.
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc == 2 && (argv[1][0] == '-' && (argv[1][1] == 'h' || argv[1][1] == '-'))) {
        static const char usage[] =
            "usage: beep\n"
            "\n"
            "The kit's Beep sample (ASM\\SAMPLES\\BEEP.EXE): sounds the terminal's bell and says so.\n";
        return ::write(1, usage, sizeof usage - 1) == static_cast<ssize_t>(sizeof usage - 1) ? 0 : 1;
    }
    static const char text[] = "\aBeep: 880 Hz for 150 ms\r\n";
    return ::write(1, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) ? 0 : 1;
}
