// The desktop step's dealings with the desktop shell and the shell's profile records.
#pragma once
#include <cstdint>

#include "install/desktop/catalogue.h"
#include "platform/desktop/qz.h"

// Registers the class of a class record from its module in the group's kit DLL directory.
// Answers 1 when the shell refused, 0 otherwise.
int RegisterObjectClass(const DesktopObjectRecord& record, int group);

// The handle of an abstract object in the folder with object id `folderId` whose title is
// exactly `title`, found through the shell's profile records; the null handle when there is none.
qz::Object FindObjectByTitle(const char* folderId, const char* title);

// The first place in `block` (`length` bytes) that holds `text` followed by a zero byte, or
// nullptr. Nothing outside the block is read.
const unsigned char* FindTextInBlock(const char* text, const unsigned char* block, std::uint32_t length);
