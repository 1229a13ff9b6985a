// The emulated machine: machine.ini in the directory named by VYR_MACHINE.
//
// machine.ini is an ini file of sections and key = value lines. A ';' or '#' at the start of a
// line or after a blank starts a comment that runs to the end of the line (so a value cannot
// hold one after a blank; "C:\VYR;C:\" keeps its ';').
//
//   [machine]
//   boot = C                 ; boot drive letter
//   decimal = .              ; country decimal separator
//   path = C:\VYR;C:\        ; the system PATH
//   codepage = utf-8         ; or 437: console and log text encoding
//
//   [drive C]                ; fixed drive
//   dir = drives/c           ; host directory, relative to the machine directory or absolute
//   label = VYR_BOOT
//   serial = 1A2B-3C4D       ; hexadecimal, with or without the dash
//   cap = 104857600          ; optional size cap in bytes
//
//   [drive A]                ; removable drive: its medium is chosen from the [medium] sections
//   removable = yes
//   media = BRVK1 BRVK2      ; optional: the media offered for this drive, in order
//
//   [medium BRVK1]
//   dir = media/brvk1
//   label = VYR BRVK 1
//   serial = 0000-0001
//   size = 1457664
//
//   [medium BRVK2]
//   dir = media/brvk2
//   label = VYR BRVK 2
//
// The medium in a removable drive is machine state kept in the file "inserted/X" of the machine
// directory (the medium's name, or empty for no medium); every program reads it afresh, so a
// change by one program is seen by all. Every file of the machine directory is opened without
// following a link and without waiting, and read only when it is a regular file of bounded size.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/errors.h"

namespace krn {

struct MediumConfig {
    std::string name;
    std::string hostDir;   // absolute host path
    std::string label;
    std::uint32_t serial = 0;
    std::uint64_t size = 0;   // capacity in bytes; 0 means the host's free space
};

struct DriveConfig {
    char letter = 0;       // 'A'..'Z'
    bool removable = false;
    std::string hostDir;   // fixed drives: absolute host path
    std::string label;
    std::uint32_t serial = 0;
    std::uint64_t cap = 0; // 0: no size cap
    std::vector<std::string> media;  // removable drives: media offered, in order
};

struct MachineConfig {
    std::string dir;        // the machine directory (absolute)
    char bootDrive = 'C';
    char decimalSeparator = '.';
    std::string path;       // system PATH, "C:\VYR;C:\"
    std::string codepage = "utf-8";
    std::vector<DriveConfig> drives;     // sorted by letter
    std::vector<MediumConfig> media;

    const DriveConfig* Drive(char letter) const;        // either case; nullptr when absent
    const MediumConfig* Medium(std::string_view name) const;  // case-insensitive
};

// Parses machine.ini text. On failure answers false and sets `error` to
// "FILE:LINE: what is wrong".
bool ParseMachineIni(std::string_view text, const std::string& machineDir, const std::string& fileName,
                     MachineConfig& out, std::string& error);

// Writes a machine.ini that ParseMachineIni reads back to the same configuration.
std::string FormatMachineIni(const MachineConfig& m);

// Opens the machine named by VYR_MACHINE (once per process; later calls answer the same).
// On failure answers false and sets `error` to a message naming the file, line and fault.
bool OpenMachine(std::string& error);

// Opens the machine in `dir` and makes it the current one (tests and tools).
bool OpenMachineAt(const std::string& dir, std::string& error);

// The current machine; opens it from VYR_MACHINE on first use and ends the process with the
// message on standard error, after the running program's name, when that fails.
const MachineConfig& Machine();

// The running program's name for its messages: argv[0] without its directory, in lower case
// and without ".exe" ("install" for A:\INSTALL.EXE).
std::string RunningProgramName();

// The medium now in a removable drive ("" when empty). Read from the machine's state.
std::string InsertedMedium(char letter);

// The room a drive's files may take now: a fixed drive's cap, or the size of the medium in a
// removable drive (0: no limit, or no medium). machine.ini is read again when it changed since
// this process last looked, so that a cap changed while a program runs is seen.
std::uint64_t DriveLimitNow(char letter);

// Puts a medium into a removable drive ("" ejects). Answers InvalidDrive or FileNotFound
// (unknown medium).
Rc InsertMedium(char letter, std::string_view medium);

// The host directory that backs a drive now: the fixed drive's directory, or the inserted
// medium's. Answers InvalidDrive for an unknown letter and NotReady for an empty drive.
Rc DriveHostDir(char letter, std::string& hostDir);

// Warning about the host file system, set when the machine was opened ("" when none).
const std::string& MachineWarning();

}  // namespace krn
