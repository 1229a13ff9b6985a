// A throw-away VYR machine in a temporary directory, for tests.
//
//   TestMachine m;                          // C: (boot), D:, E: fixed; A: removable, empty
//   m.Medium("DISK1", "VYR DEBUG 1")        // a 1,457,664-byte diskette
//    .Insert('A', "DISK1")
//    .File("A:\\KELMORA.DOC", "text")
//    .File("C:\\VYR\\HIDDEN.SYS", "x", krn::attr::Hidden)
//    .Open();                               // writes machine.ini, opens it, sets VYR_MACHINE
//
// Files may be added before or after Open(). The directory is removed when the object dies
// (set BRENVIK_KEEP_MACHINES=1 to keep it for a look).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kernel/machine.h"

namespace brv::test {

class TestMachine {
public:
    TestMachine();
    // A machine in a directory below `parent` (for example a memory file system, so that a fuzz
    // target's many writes never wait for a disk).
    explicit TestMachine(const std::string& parent);
    ~TestMachine();
    // A memory file system to put machines in: /dev/shm when there is one, else the usual
    // directory for temporary files.
    static std::string MemoryParent();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    // Adds or changes a fixed drive.
    TestMachine& Drive(char letter, std::string_view label = "", std::uint64_t cap = 0);
    // Removes a drive (for example to leave only the boot drive).
    TestMachine& NoDrive(char letter);
    TestMachine& Removable(char letter);
    TestMachine& Boot(char letter);
    TestMachine& Decimal(char separator);
    TestMachine& Path(std::string_view systemPath);
    TestMachine& CodePage(std::string_view codepage);
    // Adds a medium (size 0: a 1,457,664-byte diskette).
    TestMachine& Medium(std::string_view name, std::string_view label, std::uint64_t size = 0);
    // Puts a medium into a removable drive ("" ejects); before or after Open().
    TestMachine& Insert(char letter, std::string_view medium);
    // Writes a file (creating its directories) by VYR path; on a removable drive, into the
    // medium now inserted (or the one named with "MEDIUM:" before the path: "DISK1:\\X").
    TestMachine& File(std::string_view vyrPath, std::string_view content, std::uint32_t attributes = 0);
    TestMachine& Dir(std::string_view vyrPath);

    // Writes machine.ini, makes this the current machine and sets VYR_MACHINE.
    TestMachine& Open();

    const std::string& Root() const { return root_; }   // the machine directory
    // Host path of a VYR path (fixed drives and the inserted medium), without resolving case.
    std::string Host(std::string_view vyrPath) const;
    // Host directory of a medium.
    std::string MediumDir(std::string_view medium) const;
    // Whole content of a host file ("" when missing) and whether it exists.
    static std::string Slurp(const std::string& hostPath);
    static bool Exists(const std::string& hostPath);
    const krn::MachineConfig& Config() const { return config_; }

private:
    std::string root_;
    krn::MachineConfig config_;
};

// Path of a program of the build: a host tool (bin/), a VYR program (vyr-programs/) or a test
// helper (tests/helpers/) of the build tree named by BRENVIK_BUILD, or else of the one that
// holds the running test program.
std::string BuildProgram(std::string_view name);

}  // namespace brv::test
