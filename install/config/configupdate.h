// The configuration update of an install: for every ticked group, the CONFIG.SYS statements
// that name the group's directories are brought up to date, row by row from a fixed table.
#pragma once
#include <cstdint>

#include "install/config/configsys.h"

inline constexpr int ConfigRowCount = 18;
inline constexpr int ConfigValueSize = 1024;

// The update rows: variable name and directory text of each row, and the rows of each group
// (group g owns ConfigUpdateCounts[g] rows starting behind those of the groups before it).
extern const char* const ConfigUpdateVariables[ConfigRowCount];
extern const char* const ConfigUpdateDirectories[ConfigRowCount];
extern const std::uint16_t ConfigUpdateCounts[3];

// The reference books behind PROGREF21 and GXREF (in the kit's "BOOK" directory), and the
// whole values those variables and HELPNDX receive. The desktop catalogue's book objects name
// the same files.
inline constexpr int ProgRefBookCount = 3;
inline constexpr int GxRefBookCount = 7;
extern const char* const ProgRefBooks[ProgRefBookCount];
extern const char* const GxRefBooks[GxRefBookCount];
extern const char ProgRefBookList[];   // the three names joined by "+"
extern const char GxRefBookList[];     // the seven names joined by "+"
extern const char HelpIndexValue[];    // "EQMKWHLP.NDX"

// Index of group g's first row.
int FirstConfigRow(int group);

// Composes the value, kind and merge flag of `row` for `group` from Groups, DriveNames,
// SharedDriveLetter and TargetRoot; `value` holds ConfigValueSize bytes. Answers 0 when the
// row's value does not fit its buffer (nothing is composed then), else 1.
int ComposeConfigRow(int row, int group, char* value, StatementKind& kind, std::uint16_t& merge);

// Backs CONFIG.SYS up to CONFIG.ORI, then updates the rows of every ticked group whose
// transfer did not fail. Each failed row is reported to TransferDialog with message
// MsgReportError (text 52, the group in the low 16 bits of the second parameter) and tried
// again while the answer is Yes. The outcome is in the groups' `failed` and in AbortInstall.
void UpdateConfiguration();
