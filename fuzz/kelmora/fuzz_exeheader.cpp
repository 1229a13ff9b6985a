// Fuzzes the description reader, the signature parser and the revision search over arbitrary
// file contents: every input is written as a file on a throw-away machine and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "kelmora/kelmora.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

namespace {
brv::test::TestMachine& Machine() {
    static brv::test::TestMachine* machine = [] {
        // On a memory file system: every input is written to a file first.
        auto* m = new brv::test::TestMachine(brv::test::TestMachine::MemoryParent());
        m->Open();
        return m;
    }();
    return *machine;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Machine();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (krn::WriteWholeFile("C:\\FUZZ.EXE", bytes) != 0) std::abort();

    char szDescr[KELM_DESCRSIZE];
    std::memset(szDescr, 'x', sizeof szDescr);
    std::uint32_t rc = GetDescription(szDescr, "C:\\FUZZ.EXE");
    if (std::strlen(szDescr) > 255) std::abort();
    if (rc != 0 && szDescr[0] != '\0') std::abort();

    std::uint32_t ulMaj = 0, ulMin = 0;
    char* pszVendor = nullptr;
    if (GetVerFromDescr(szDescr, &ulMaj, &ulMin, &pszVendor) && !pszVendor) std::abort();

    // The signature parser also on the raw bytes, as a description could hold them.
    std::string text = bytes.substr(0, 255);
    text.resize(std::strlen(text.c_str()));
    std::string copy = text;
    if (GetVerFromDescr(copy.data(), &ulMaj, &ulMin, &pszVendor) &&
        (pszVendor < copy.data() || pszVendor > copy.data() + copy.size()))
        std::abort();

    char szRev[KELM_VERSIONSIZE];
    if (GetRevision(szRev, "C:\\FUZZ.EXE")) {
        if (std::strlen(szRev) > 5) std::abort();
        // A match needs an upper-case "I" starting the marker in the data.
        bool marker = false;
        for (std::size_t i = 0; i + 17 <= bytes.size() && !marker; ++i)
            marker = bytes[i] == 'I' && strncasecmp(bytes.data() + i, "Internal revision", 17) == 0;
        if (!marker) std::abort();
    }
    return 0;
}
