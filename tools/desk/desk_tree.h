// The desktop as a tree for a person to read: every object under its folder with tree lines,
// its title, what kind of object it is and its object id, and below it in words what it does
// (the program it runs, where, with which icon; the file a shadow stands for).
#pragma once
#include <string>

#include "platform/desktop/store.h"

namespace qz {

// The tree of `image` from the desktop folder down, then the registered classes.
std::string DesktopTreeText(const DesktopImage& image);

// An object's handle as the tools show it: "0x00010002".
std::string HandleText(Object h);

}  // namespace qz
