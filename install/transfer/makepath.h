// Two small file operations of the transfer: creating a directory with every missing level
// above it, and copying the kit's read-me into the kit's root on a target drive.
#pragma once
#include <cstdint>

// Creates `path` (with drive, no trailing backslash) and every missing directory above it, with
// the hard-error pop-ups off. Answers the kernel's code of the last creation tried: 0, 5 when
// the directory existed already, or the first other error, which ends the work.
std::uint16_t MakePath(const char* path);

// The drive letter the read-me goes to: Development Tools' when ticked, else Sample Programs',
// else Online Information's; 0 when no group is ticked.
char ReadMeDriveLetter();

// Copies SourceDirectory\READ.ME to X:\BRENVK21\READ.ME on the read-me's drive, replacing a
// file there, and makes the copy a normal file. Outcomes are not looked at.
void CopyReadMe();
