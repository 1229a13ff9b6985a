// CONFIG.SYS is outside input: whatever a file holds, every update answers 0 or 194, a refused
// update leaves the file as it was, and a made one changes only the one statement's value or
// adds one statement at the end, which is then found with the new directory in it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "install/config/configsys.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "tests/support/testmachine.h"

namespace {

constexpr const char* kConfig = "C:\\CONFIG.SYS";

struct Update {
    const char* name;
    const char* value;
    StatementKind kind;
    std::uint16_t merge;
};

const Update kUpdates[] = {
    {"PATH", "D:\\BRENVK21\\VYRBIN;", SetStatement, 1},
    {"LIBPATH", "D:\\BRENVK21\\DLL;", LibpathStatement, 1},
    {"HELP", "E:\\BRENVK21\\VYRHELP;", SetStatement, 1},
    {"TMP", "D:\\", SetStatement, 1},
    {"GXREF", "GXREF.INF+QZREF.INF", SetStatement, 0},
};

// Stops the run with the broken rule's line, so that a failing input is quick to read.
#define CHECK(ok)                                                                 \
    do {                                                                          \
        if (!(ok)) {                                                              \
            std::fprintf(stderr, "fuzz_configsys:%d: %s\n", __LINE__, #ok);       \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

brv::test::TestMachine& Machine() {
    static std::unique_ptr<brv::test::TestMachine> m = [] {
        // On a memory file system: every input is written and read back several times.
        auto p = std::make_unique<brv::test::TestMachine>(brv::test::TestMachine::MemoryParent());
        p->Open();
        std::strcpy(BootDrive, "C:");
        return p;
    }();
    return *m;
}

void RunUpdate(const std::string& before, const Update& u) {
    brv::test::TestMachine& m = Machine();
    CHECK(krn::WriteWholeFile(kConfig, before) == 0);
    char valueBefore[ConfigLineSize];
    int foundBefore = FindStatement(u.name, valueBefore, u.kind);
    std::uint16_t rc = UpdateStatement(u.name, u.value, u.kind, u.merge);
    std::string after = brv::test::TestMachine::Slurp(m.Host(kConfig));
    CHECK(rc == 0 || rc == ConfigTooLarge);
    if (rc != 0 || after == before) {
        CHECK(after == before);
        if (before.size() > ConfigMaxBytes) CHECK(rc == ConfigTooLarge);
        return;
    }
    CHECK(after.size() <= ConfigGrowLimit);
    if (foundBefore) {
        // Only the value of one statement changed: the bytes that differ hold no line break.
        std::size_t p = 0;
        while (p < before.size() && p < after.size() && before[p] == after[p]) ++p;
        std::size_t q = 0;
        while (q < before.size() - p && q < after.size() - p &&
               before[before.size() - 1 - q] == after[after.size() - 1 - q])
            ++q;
        CHECK(!HasLineBreak(std::string_view(before).substr(p, before.size() - p - q)));
        CHECK(!HasLineBreak(std::string_view(after).substr(p, after.size() - p - q)));
    } else {
        // A new statement at the end: the old text stays in front of it, less a closing Ctrl-Z.
        std::string_view kept(before);
        if (!kept.empty() && kept.back() == 0x1A) kept.remove_suffix(1);
        CHECK(after.compare(0, kept.size(), kept) == 0);
    }
    if (std::strcmp(u.name, "TMP") == 0 && foundBefore) return;
    char value[ConfigLineSize];
    CHECK(FindStatement(u.name, value, u.kind) == 1);
    CHECK(std::strstr(value, u.value) != nullptr);
    if (foundBefore != 1) return;
    // The statement now holds the new value alone, or its old value (with a closing ";") with
    // the new directory put in at one place: nothing of the old value is lost or doubled.
    std::string_view now(value);
    if (!u.merge) {
        CHECK(now == u.value);
        return;
    }
    std::string old(valueBefore);
    if (!old.empty() && old.back() != ';') old += ';';
    std::size_t added = std::strlen(u.value);
    CHECK(now.size() == old.size() + added);
    bool madeOfBoth = false;
    for (std::size_t at = now.find(u.value); at != std::string_view::npos && !madeOfBoth; at = now.find(u.value, at + 1))
        madeOfBoth = now.substr(0, at) == std::string_view(old).substr(0, at) && now.substr(at + added) == std::string_view(old).substr(at);
    CHECK(madeOfBoth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 70000) return 0;
    std::string before(reinterpret_cast<const char*>(data), size);
    for (const Update& u : kUpdates) RunUpdate(before, u);
    return 0;
}
