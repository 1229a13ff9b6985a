// The text-mode console: one key at a time without echo, and clearing the screen.
//
// On a terminal a key is read with echo and line buffering switched off for the one read (the
// terminal is put back right after, and by the exit list if the process ends meanwhile); the
// rest of an escape sequence (a function or arrow key) is swallowed, so one key press gives one
// key. When standard input is not a terminal, the next byte of it is the key.
#pragma once

namespace krn {

inline constexpr int kNoKey = -1;   // standard input has ended (or cannot be read)

// Reads one key from standard input without echo: the byte read (0 to 255), or kNoKey.
int ReadKey();

// The same from an open descriptor (a terminal or not); for the platform and its tests.
int ReadKeyFrom(int fd);

// True when standard output is a terminal.
bool ConsoleIsTerminal();

// Clears the screen and homes the cursor when standard output is a terminal; otherwise does
// nothing (output to a file or pipe gets no control sequences).
void ClearScreen();

}  // namespace krn
