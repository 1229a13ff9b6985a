// qz: the desktop shell.
//
// The desktop is a tree of persistent objects kept in the machine's SQLite database (the user
// profile's database, gx::UserDatabasePath()), so every process of the machine sees the same
// desktop and several may change it at once. Each object has
//
//   a handle      32 bits; abstract objects (programs, shadows, objects of registered classes)
//                 0x0001nnnn, folders 0x0003nnnn, nnnn a 16-bit number unique in its kind
//   a class       "QZFolder", "QZProgram", "QZShadow" (always known) or a registered class
//   a title       1 to 255 bytes of text, no control characters
//   a setup       its setup string, kept as its KEY=value items in order ("KEY=value;...")
//   a location    the folder it lies in (the desktop "<QZ_DESKTOP>" has none)
//   an object id  "<NAME>" (at most 127 bytes), from the OBJECTID= item of its setup string;
//                 optional, unique, compared exactly
//
// The desktop folder "<QZ_DESKTOP>" exists on every machine and cannot be destroyed.
//
// For every folder the shell also keeps the user-profile entries the way programs of the system
// read them to find objects by title:
//
//   app "GX_Abstract:FldrContent", key "%X" of the low 16 bits of the folder's handle:
//       one 32-bit little-endian value per abstract object in the folder, in creation order;
//       the value's low 16 bits are the object's number (its handle is 0x00010000 | number).
//       The key is absent while the folder holds no abstract object.
//   app "GX_Abstract:Objects", key "%X" of such a value:
//       the object's record: u32 record length, the zero-terminated text "QZAbstract",
//       u16 object number, u32 handle of its folder, the zero-terminated title (which thus
//       begins 17 bytes after the first byte of "QZAbstract"), the zero-terminated class
//       name, the zero-terminated setup string.
//
// The surface is C-like: plain values in, handles or bools out; the reason for the last
// failure of the calling thread is LastError(). Nothing here throws.
#pragma once
#include <cstdint>

#include "platform/window/handle.h"

namespace qz {

// An object of the desktop (value: its 32-bit handle as above). Object{} is the null handle.
using Object = gx::Handle<struct ObjectTag>;

inline constexpr const char* kDesktopId = "<QZ_DESKTOP>";
inline constexpr const char* kFolderClass = "QZFolder";
inline constexpr const char* kProgramClass = "QZProgram";
inline constexpr const char* kShadowClass = "QZShadow";

inline constexpr std::uint32_t kMaxTitle = 255;
inline constexpr std::uint32_t kMaxObjectId = 127;     // characters, brackets included
inline constexpr std::uint32_t kMaxClassName = 63;
inline constexpr std::uint32_t kMaxSetup = 4095;

// What CreateObject does when an object with the same object id exists.
namespace ifexists {
inline constexpr std::uint32_t Fail = 0;      // refuse (LastError: ObjectExists)
inline constexpr std::uint32_t Replace = 1;   // destroy it and make the new one; the contents of
                                              // a replaced folder move into the new folder
inline constexpr std::uint32_t Update = 2;    // apply the setup items to it and answer it
}  // namespace ifexists

// Reasons (LastError).
namespace error {
inline constexpr std::uint32_t Ok = 0;
inline constexpr std::uint32_t InvalidArgument = 1;    // nullptr or empty where a value is needed
inline constexpr std::uint32_t InvalidTitle = 2;       // too long or with control characters
inline constexpr std::uint32_t InvalidSetup = 3;       // an item without "=" or with an empty key, too long
inline constexpr std::uint32_t InvalidObjectId = 4;    // not "<...>", too long, or with control characters
inline constexpr std::uint32_t ClassNotRegistered = 5; // the class is neither built in nor registered
inline constexpr std::uint32_t LocationNotFound = 6;   // no folder has the location's object id
inline constexpr std::uint32_t ObjectExists = 7;       // the object id is taken (FailIfExists)
inline constexpr std::uint32_t ObjectNotFound = 8;     // no object has that handle or id
inline constexpr std::uint32_t ModuleNotFound = 9;     // RegisterObjectClass: the module file does not exist
inline constexpr std::uint32_t NotDestroyable = 10;    // the desktop folder itself
inline constexpr std::uint32_t DesktopFull = 11;       // no free 16-bit object number
inline constexpr std::uint32_t Database = 12;          // the machine's database cannot be used
}  // namespace error

// The handle of the object with this object id ("<QZ_DESKTOP>" included), or null.
Object FindObject(const char* objectId);

// Creates an object of `className` titled `title` from `setup` (KEY=value items separated by
// ";", the last ";" optional; an OBJECTID= item gives the object id) in the folder whose
// object id is `location`. Answers the new (or, with UpdateIfExists, the existing) object's
// handle, or null.
Object CreateObject(const char* className, const char* title, const char* setup,
                     const char* location, std::uint32_t flags);

// Destroys an object; a folder goes with everything in it. Answers false when it does not
// exist or is the desktop.
bool DestroyObject(Object object);

// Registers an object class implemented by a module (a VYR path to a file). Refused when the
// module file does not exist. The built-in classes answer true at once (they need no module).
// Registering a class again changes its module.
bool RegisterObjectClass(const char* className, const char* modulePath);
// Removes a registered class (objects of it stay). False for unknown and built-in classes.
bool DeregisterObjectClass(const char* className);
// Whether a class is built in or registered.
bool IsClassKnown(const char* className);
// The module of a registered class into buffer ("" for built-in classes); false when unknown.
bool ClassModule(const char* className, char* buffer, std::uint32_t size);

// An object as the shell keeps it.
struct ObjectInfo {
    Object handle;
    Object folder;                       // null for the desktop
    char className[kMaxClassName + 1];
    char title[kMaxTitle + 1];
    char objectId[kMaxObjectId + 1];      // "" when it has none
    char location[kMaxObjectId + 1];      // the folder's object id ("" when it has none)
    char setup[kMaxSetup + 1];            // "KEY=value;" items in order
};
bool GetObjectInfo(Object object, ObjectInfo* info);

// The value of one setup item of an object (keys compare without regard to case) into buffer;
// false when the object or the item does not exist.
bool GetSetupValue(Object object, const char* key, char* buffer, std::uint32_t size);

// The objects in a folder, in creation order: copies up to `max` handles into `out` and
// answers how many there are (0 for an unknown folder).
std::uint32_t FolderContents(Object folder, Object* out, std::uint32_t max);

// The reason for the calling thread's last failure (error::), Ok after a success.
std::uint32_t LastError();

}  // namespace qz
