/*
 * Builds the "KEY=value;" strings by chaining small appends onto text already in the caller's
 * buffer. BuildSetupString and BuildFolderSetupString each set a BoundedText on that buffer, add
 * items in a fixed order and return what Finish answers. A failure is remembered in the
 * BoundedText, so the chains need no checks between their links.
 */
#include "install/desktop/setupstring.h"

#include <cstring>

#include "install/transfer/makepath.h"

BoundedText::BoundedText(char* buffer, int size) : buffer_(buffer), size_(size) {
    // The buffer must hold zero-terminated text beforehand, even if empty, because appending
    // starts at the zero found here.
    int n = 0;
    while (n < size_ && buffer_[n] != 0) ++n;
    if (n >= size_) {   // not a text of this buffer: nothing can be added
        failed_ = true;
        n = 0;
    }
    start_ = length_ = n;
}

BoundedText& BoundedText::Add(const char* text) {
    // A null text adds nothing and is no failure, so a key already written keeps an empty value.
    if (failed_ || text == nullptr) return *this;
    std::size_t n = std::strlen(text);
    // The comparison keeps one byte for the closing zero: with size 512 and length 500, 11
    // characters fit and 12 fail.
    if (n >= static_cast<std::size_t>(size_ - length_)) {
        failed_ = true;
        return *this;
    }
    std::memcpy(buffer_ + length_, text, n + 1);
    length_ += static_cast<int>(n);
    return *this;
}

BoundedText& BoundedText::AddDrive(char letter) {
    if (letter == 0) {
        failed_ = true;
        return *this;
    }
    const char drive[3] = {letter, ':', 0};
    return Add(drive);
}

int BoundedText::Finish() {
    if (!failed_) return 0;
    if (size_ > 0) buffer_[start_] = 0;
    return 1;
}

int RecordKind(const char* className) {
    return className != nullptr && std::strcmp(className, ClassRecordMarker) == 0 ? 2 : 1;
}

char GroupDriveLetter(int group) {
    if (group < 0 || group >= GroupCount) return 0;
    // The index is checked before DriveNames is read; the 0 given for a bad one makes AddDrive
    // fail the whole string.
    std::uint32_t index = Groups[group].driveIndex;
    return index < DriveCount ? DriveNames[index][0] : 0;
}

namespace {

// "KEY=" drive "\BRENVK21\" path ";"
void AddKitPathItem(BoundedText& t, const char* key, char drive, const char* path) {
    t.Add(key).AddDrive(drive).Add(KitRoot).Add(path).Add(";");
}

// The drive a shadow's file is on: the read-me is copied to one drive only, chosen by its own
// order of the groups (Development Tools, Sample Programs, Online Information), so every
// group's read-me shadow points there rather than at its own drive, where there may be none.
char ShadowDrive(const DesktopObjectRecord& record, char groupDrive) {
    if (record.objectId == nullptr || std::strcmp(record.objectId, ReadMeShadowId) != 0) return groupDrive;
    const char readMe = ReadMeDriveLetter();
    return readMe != 0 ? readMe : groupDrive;
}

}  // namespace

int BuildSetupString(const DesktopObjectRecord& record, char* buffer, int group) {
    const char drive = GroupDriveLetter(group);
    BoundedText t(buffer, SetupBufferSize);
    if (RecordKind(record.className) == 1) {
        t.Add("PROGTYPE=").Add(record.programType).Add(";");
        if (record.startupDir != nullptr) AddKitPathItem(t, "STARTUPDIR=", drive, record.startupDir);
        t.Add("EXENAME=");
        // The name may stand anywhere in the executable. Such a row gets no KitRoot, so its text
        // must bring its own leading backslash, as in "\VYR\VIEW.EXE".
        if (record.executable != nullptr && std::strstr(record.executable, ViewerName) != nullptr)
            t.Add(BootDrive).Add(record.executable);
        else
            t.AddDrive(drive).Add(KitRoot).Add(record.executable);
        t.Add(";");
        if (record.iconFile != nullptr) AddKitPathItem(t, "ICONFILE=", drive, record.iconFile);
        if (record.parameters != nullptr) t.Add("PARAMETERS=").Add(record.parameters).Add(";");
    } else {
        if (record.extraSetup != nullptr) t.Add(record.extraSetup).Add(";");
        if (record.iconFile != nullptr) AddKitPathItem(t, "ICONFILE=", drive, record.iconFile);
        if (record.parameters != nullptr) {
            // A shadow's parameters name a file under the kit's root and need drive and root in
            // front; for other classes the text goes in unchanged.
            if (record.objectClass != nullptr && std::strcmp(record.objectClass, ShadowClass) == 0)
                AddKitPathItem(t, "SHADOWID=", ShadowDrive(record, drive), record.parameters);
            else
                t.Add("PARAMETERS=").Add(record.parameters).Add(";");
        }
    }
    if (record.objectId != nullptr) t.Add("OBJECTID=").Add(record.objectId).Add(";");
    return t.Finish();
}

int BuildFolderSetupString(const DesktopFolderRecord& folder, char* buffer) {
    BoundedText t(buffer, SetupBufferSize);
    if (folder.setup != nullptr) t.Add(folder.setup).Add(";");
    // A folder record carries no group, hence the shared drive; if its letter is 0, the folder's
    // string fails.
    if (folder.iconFile != nullptr) t.Add("ICONFILE=").AddDrive(SharedDriveLetter()).Add(KitRoot).Add("ICON\\").Add(folder.iconFile).Add(";");
    return t.Finish();
}
