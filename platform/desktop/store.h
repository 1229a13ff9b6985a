// The whole desktop at once, for tools (vyr desk) and tests.
#pragma once
#include <string>
#include <vector>

#include "platform/desktop/qz.h"

namespace qz {

struct StoredObject {
    Object handle = {};
    Object folder = {};   // 0 for the desktop
    std::string className, title, objectId, setup;
};
struct StoredClass {
    std::string name, module;
};
struct DesktopImage {
    std::vector<StoredObject> objects;   // in creation order, the desktop first
    std::vector<StoredClass> classes;    // registered classes by name
};

// Reads every object and registered class in one consistent read.
bool ReadDesktop(DesktopImage& image, std::string& error);

}  // namespace qz
