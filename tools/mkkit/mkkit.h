// The kit builder: the distribution diskettes of the developer kit and of the debug kit,
// written from the product data in kit/ (devkit/KIT.txt, debug/KIT.txt) into host
// directories, one per diskette, each to become a medium of a machine.
//
// Developer kit: diskettes labelled "VYR BRVK 1", "VYR BRVK 2", ... of 1,457,664 bytes each;
// diskette 1 holds READ.ME, DISK.NUM (the diskette counts for the smaller diskettes and for
// 1,457,664-byte ones), INSTALL.EXE, BKXFER.EXE and BKINSTAL.HLP; the 23 source directories
// of the three groups hold packed files (one packed file per file, under the file's own name)
// spread over the diskettes in the order of the groups' lists, taken in turn, so that each
// group has directories on more than one diskette. The same kit can be written as one
// directory, for installing from a fixed disk.
//
// Debug kit: diskettes "VYR DEBUG 1" and "VYR DEBUG 2", and the directory source with one
// subdirectory per kernel level ("2_45").
//
// Files are written beside their place and renamed into it; a failed build answers false with
// the reason, and the caller removes what it asked to be written.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "tools/mkkit/content.h"
#include "tools/mkkit/kitfiles.h"

namespace mkkit {

inline constexpr std::uint64_t kDisketteBytes = 1457664;

struct KitSources {
    KitFiles kit;              // the product data
    std::string programDir;    // host directory of the build's programs (install, unpack, kelmora)
};

struct Diskette {
    unsigned number = 0;
    std::string medium;         // medium name on a machine: "BRVK1", "DEBUG2"
    std::string label;          // volume label: "VYR BRVK 1"
    std::string dir;            // host directory written
    std::uint64_t capacity = 0; // bytes the diskette holds
    std::uint64_t planned = 0;  // bytes of whole units its files take (programs at their room)
    std::vector<std::string> files;   // paths from its root, "\" separated, as written
};

// ---- Developer kit ------------------------------------------------------------------------

struct DevKitOptions {
    std::string disketteRoot;       // diskette n goes to disketteRoot/<medium in lower case>; "" none
    std::string fixedDiskDir;       // the whole kit in one directory; "" none
    bool smallDiskettes = false;    // write the set for the smaller diskettes
};

struct DevKitResult {
    std::vector<Diskette> diskettes;
    unsigned count = 0;         // diskettes of 1,457,664 bytes: DISK.NUM's second number
    unsigned smallCount = 0;    // smaller diskettes: DISK.NUM's first number
    std::uint64_t smallCapacity = 0;
    std::string diskNum;        // the text of DISK.NUM
    std::vector<std::string> groups;                   // group names, in order
    std::vector<std::vector<std::string>> groupDirs;   // each group's source directories
    std::vector<std::vector<unsigned>> groupDiskettes; // the diskettes holding each group's files
    std::vector<std::string> notes;                    // files left out, and why
    std::time_t date = 0;                              // time stamp of the kit's files
};

bool BuildDevKit(const KitSources& src, const DevKitOptions& options, DevKitResult& result, std::string& error);

// ---- Debug kit ----------------------------------------------------------------------------

struct DebugKitOptions {
    std::string disketteRoot;              // diskettes to disketteRoot/<medium in lower case>; "" none
    std::vector<std::string> sourceDirs;   // directory sources to write; each gets one subdirectory per level
};

struct DebugKitResult {
    std::vector<Diskette> diskettes;
    std::string disketteLevel;             // the kernel level of the diskettes ("2.45")
    std::vector<std::string> levels;       // the levels of the directory source
    std::vector<std::string> notes;
};

bool BuildDebugKit(const KitSources& src, const DebugKitOptions& options, DebugKitResult& result, std::string& error);

// ---- A machine's own files ----------------------------------------------------------------

struct MachineFile {
    std::string path;            // VYR path on the machine: "C:\VYRKRNL"
    bool directory = false;
    std::uint32_t attributes = 0;  // read-only 1, hidden 2, system 4, archive 0x20
    Content content;
};

// The files every new machine gets on its boot drive (kit/machine/KIT.txt), with a retail
// kernel of `level`.
bool MachineFiles(const KitSources& src, std::string_view level, std::vector<MachineFile>& out, std::string& error);

// ---- Host files -----------------------------------------------------------------------------

// Writes `data` to the host file `path` (creating its directories) through the host writer;
// with the exec bit when `executable`; modification time `time` (0 keeps now). The file is
// one of a tree being built (a kit, a machine), which reaches the disk when the whole tree is
// put in place.
bool WriteHostFile(const std::string& path, std::string_view data, bool executable, std::time_t time,
                   std::string& error);

// Gives every directory below `root` (and `root` itself) the modification time `time`, so that
// a listing of a kit shows the kit's date throughout.
void StampDirectories(const std::string& root, std::time_t time);

}  // namespace mkkit
