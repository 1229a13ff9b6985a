// Editing of the system configuration file: the SET statements and the LIBPATH statement of
// BootDrive + "\CONFIG.SYS". Every operation reads the file afresh and closes it before it
// answers; nothing is kept between calls. Runs on the transfer thread only.
#pragma once
#include <cstdint>

// How a statement is recognised and written.
using StatementKind = std::uint16_t;
inline constexpr StatementKind SetStatement = 1;       // SET NAME=value
inline constexpr StatementKind LibpathStatement = 2;   // LIBPATH=value

// Result codes besides 0 and the kernel's own codes.
inline constexpr std::uint16_t ConfigRewriteFailed = 1;   // the rewrite of a statement failed
inline constexpr std::uint16_t ConfigTooLarge = 194;      // no text, no statement, or too large

// Largest file the engine reads, and the size no edit may take the file beyond.
inline constexpr std::uint32_t ConfigMaxBytes = 65535;
inline constexpr std::uint32_t ConfigGrowLimit = 65536;
// Working buffers: a statement line and a value hold at most 1,023 characters; a new statement
// line with the line break in front of it at most 259; a name at most 259.
inline constexpr std::uint32_t ConfigLineSize = 1024;
inline constexpr std::uint32_t ConfigNewLineSize = 260;
inline constexpr std::uint32_t ConfigKeySize = 260;

// Brings the statement for `name` up to date: with `merge` 1 adds `value` to the statement's
// list (unless it is there already, or the name is TMP and a TMP statement exists), with
// `merge` 0 makes `value` the whole value. A missing statement is appended. Answers 0, 1, 194
// or a kernel error code.
std::uint16_t UpdateStatement(const char* name, const char* value, StatementKind kind, std::uint16_t merge);

// Answers nonzero when the file holds a statement of `kind` for `name`: 1, with the value of the
// last such statement copied into `value` (1,024 bytes) when one is given; 2 when that
// statement is too long for the line buffer (`value` is then left empty).
int FindStatement(const char* name, char* value, StatementKind kind);

// Replaces the value of the last statement for `name` with `value`.
std::uint16_t ReplaceStatementValue(const char* name, const char* value, StatementKind kind);

// Writes a new statement at the end of the file, over a closing Ctrl-Z.
std::uint16_t AppendStatement(const char* name, const char* value, StatementKind kind);
