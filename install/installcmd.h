// The install command: the free-space check, the diskettes one by one with their labels
// tested, one transfer pass per diskette (or one for a fixed-disk source), then a result line
// per group and the selection cleared.
#pragma once
#include <cstdint>

#include "platform/window/gx.h"

// Runs the whole installation from the window thread (command 220 of the main window).
void RunInstall();

// Checks every drive's room for the ticked groups aimed at it; a short drive is shown in
// warning 610 owned by `owner`. Answers 1 when the user answered No (the check is declined),
// else 0 and sets SpaceConfirmed.
int CheckFreeSpace(gx::Window owner);

// Asks for each diskette until the labelled one is in the source drive and runs its pass;
// a fixed-disk source has one pass and no prompt.
void RequestDiskettes();

// 0 when the volume label of the drive (letter) equals `expected` regardless of case, else
// nonzero (also when the label cannot be read, as from an empty drive).
int CheckVolumeLabel(const char* expected, char letter);

// The number of diskettes in the set, from DISK.NUM in SourceDirectory; 1 for a fixed-disk
// source or a missing, unreadable or unusable count.
std::uint16_t ReadDiskCount();

// Measures the free bytes of every usable drive again, after an install has used some.
void MeasureFreeBytes();
