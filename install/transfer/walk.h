// The source walk of a transfer pass: each ticked group's source directories in catalogue
// order, each tree depth first, subdirectories before their parent's own files; every
// directory holding an ordinary file goes to the unpack step with the directory on the group's
// drive its files belong in (under TargetRoot).
#pragma once

inline constexpr int WalkPathSize = 260;

// The entries of GroupDirectories whose files, at every level below them, all go into one
// fixed directory of the kit's root (on the Development Tools drive while that group is
// ticked); nullptr for the mirrored entries.
const char* RedirectedTail(int entry);

// The target directory of walked source directory `dir` of group `group`, found through entry
// `entry` of GroupDirectories: drive letter, ":", TargetRoot, then the fixed tail of a
// redirected entry or `dir` without SourceDirectory and its backslash. Writes it into `out`
// (WalkPathSize bytes); answers 0, or nonzero when it does not fit (nothing usable is written).
int BuildTargetDirectory(int group, int entry, const char* dir, char* out);

// What the walk hands each directory to: the file pattern (the directory and "\*"), the
// target directory and the group. The transfer runs the unpack utility here.
using UnpackStepFn = void (*)(const char* pattern, const char* target, int group);

// Walks the ticked groups' source directories on the current source; a group whose `failed`
// turns nonzero is left for the rest of the walk.
void WalkGroups(UnpackStepFn step);
// Walks one tree (`dir` without trailing backslash).
void WalkDirectory(const char* dir, int group, int entry, UnpackStepFn step);
