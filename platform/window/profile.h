// The user profile: the window system's per-user settings store of application / key /
// binary data entries.
//
// It lives in the machine's SQLite database, "vyr.db" in the machine directory
// (krn::Machine().dir), table `profile`; the desktop shell keeps its objects in the same file.
// Several processes can read and change it at once (see userdb.h); a call works through the
// calling thread's kept connection, and nothing is cached across processes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/userdb.h"

namespace gx {

// Which profile a call works on. Both name the one store of the machine's database.
enum class Profile : std::uint8_t { User = 1, System = 2 };

// Writes data under (app, key). data nullptr deletes the key; key nullptr deletes the whole
// application. Answers false on failure (bad arguments, database error).
bool WriteProfileEntry(Profile profile, const char* app, const char* key, const void* data,
                      std::uint32_t size);
bool WriteProfileText(Profile profile, const char* app, const char* key, const char* text);

// Size of an entry's data. With app nullptr: the size of the list of application names; with
// key nullptr: the size of the list of the application's keys (each name followed by a NUL,
// then one more NUL). Answers false when the entry does not exist.
bool ProfileEntrySize(Profile profile, const char* app, const char* key, std::uint32_t* size);
// Copies an entry's data (or a name list, as above) into buffer; *size holds the buffer size
// in and the bytes copied out. Answers false when missing; copies at most the buffer size.
bool ReadProfileEntry(Profile profile, const char* app, const char* key, void* buffer,
                      std::uint32_t* size);
// Reads a text entry; answers the length copied (cut to size - 1), or copies `def` when missing.
std::uint32_t ReadProfileText(Profile profile, const char* app, const char* key, const char* def,
                                 char* buffer, std::uint32_t size);

}  // namespace gx
