/*
 * Walks the source trees of the selected groups and hands directories with their targets to a step
 * function. WalkGroups starts WalkDirectory at each catalogue entry; that recurses first, then
 * asks BuildTargetDirectory where the files go. The group's `failed` field is shared with the
 * step: once it is nonzero the walk leaves that group, so a step reports failure there.
 */
#include "install/transfer/walk.h"

#include <cstdio>
#include <cstring>

#include "install/state.h"
#include "platform/kernel/search.h"

namespace {

// dir + "\" + name into `out`; false when it does not fit.
bool Join(char* out, const char* dir, const char* name) {
    // snprintf answers the length the whole path needs, so a cut path is noticed here.
    return std::snprintf(out, WalkPathSize, "%s\\%s", dir, name) < WalkPathSize;
}

bool IsDirectory(const krn::FindEntry& e) { return (e.attributes & krn::attr::Directory) != 0; }

}  // namespace

const char* RedirectedTail(int entry) {
    // The numbers are positions in GroupDirectories and must follow any reordering of that table.
    switch (entry) {
    case 7: return "VYRHELP";    // CARHELP, Sample Programs
    case 8: return "VYRBIN";     // QA, Online Information
    case 9: return "DLL";        // QADLL
    case 10: return "VYRHELP";   // QAHELP
    default: return nullptr;
    }
}

int BuildTargetDirectory(int group, int entry, const char* dir, char* out) {
    out[0] = 0;
    if (group < 0 || group >= GroupCount || Groups[group].driveIndex >= DriveCount) return 1;
    const char* tail = RedirectedTail(entry);
    char letter = DriveNames[Groups[group].driveIndex][0];
    if (tail != nullptr && Groups[2].selected) letter = SharedDriveLetter();
    if (tail == nullptr) {
        const std::size_t source = std::strlen(SourceDirectory);
        tail = dir;
        // With SourceDirectory "A:\KIT", "A:\KIT\BIN\X" leaves "\BIN\X", and the next line drops
        // the backslash.
        if (std::strncmp(dir, SourceDirectory, source) == 0) tail += source;
        if (*tail == '\\') ++tail;
    }
    if (std::snprintf(out, WalkPathSize, "%c:%s%s", letter, TargetRoot, tail) >= WalkPathSize) {
        out[0] = 0;
        return 1;
    }
    return 0;
}

void WalkDirectory(const char* dir, int group, int entry, UnpackStepFn step) {
    char pattern[WalkPathSize];
    char below[WalkPathSize];
    // A tree too deep for the buffers is not on any kit; it is passed over.
    if (!Join(pattern, dir, "*")) return;
    GroupRecord& g = Groups[group];
    krn::HDir search = -1;
    krn::FindEntry found;
    krn::Rc rc = krn::FindFirst(pattern, krn::attr::Directory, search, found);
    bool lookForFiles = true;
    if (rc != krn::err::Ok || !IsDirectory(found)) {
        if (rc == krn::err::PathNotFound) return;   // not on this source
        lookForFiles = false;                        // a file first, or the search failed
    } else {
        do {
            // A search below an ordinary file finds no path: only directories are walked.
            if (IsDirectory(found) && found.name[0] != '.' && Join(below, dir, found.name.c_str()))
                WalkDirectory(below, group, entry, step);
        } while (g.failed == 0 && krn::FindNext(search, found) == krn::err::Ok);
    }
    // `rc` still holds the result of FindFirst, since the loop does not store that of FindNext; so
    // only a search that was opened is closed.
    if (rc == krn::err::Ok) krn::FindClose(search);
    if (lookForFiles) {
        if (g.failed != 0) return;
        krn::HDir files = -1;
        // Finding a directory first says nothing about files, so a second search without the
        // directory attribute decides whether the step runs.
        if (krn::FindFirst(pattern, 0, files, found) != krn::err::Ok) return;
        krn::FindClose(files);
    }
    char target[WalkPathSize];
    if (BuildTargetDirectory(group, entry, dir, target)) return;
    step(pattern, target, group);
}

void WalkGroups(UnpackStepFn step) {
    for (int group = 0; group < GroupCount; ++group) {
        GroupRecord& g = Groups[group];
        if (g.selected != 1) continue;
        const int first = FirstGroupDirectory(group);
        for (int j = first; j < first + GroupDirectoryCounts[group]; ++j) {
            // `failed` may have been set by the entry just walked.
            if (g.failed != 0) break;
            char dir[WalkPathSize] = {};
            if (!Join(dir, SourceDirectory, GroupDirectories[j])) continue;
            WalkDirectory(dir, group, j, step);
        }
    }
}
