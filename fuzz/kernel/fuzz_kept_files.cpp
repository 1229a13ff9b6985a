// The cache folder's kept listings and routes are outside input: whatever such a file holds, a
// lookup through it stays on the drive and answers, for every component, only a name of the
// same letters as the one typed. The first byte picks the file (a route, or the kept listing of
// a directory on the way) and, by its top bit, whether the rest is the body or is laid over
// the file's own body from the offset in the second byte (so that the directories' time stamps
// stay right and the checks beyond them are reached); the body is written behind a header of
// the right length.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTyped[] = {"C:\\ALPHA\\BETA\\GAMMA\\FILE.TXT", "C:\\alpha\\beta\\gamma\\file.txt",
                                  "C:\\ALPHA\\BETA\\GAMMA"};

#define CHECK(ok)                                                                 \
    do {                                                                          \
        if (!(ok)) {                                                              \
            std::fprintf(stderr, "fuzz_kept_files:%d: %s\n", __LINE__, #ok);      \
            std::abort();                                                         \
        }                                                                         \
    } while (0)

struct Fixture {
    std::unique_ptr<brv::test::TestMachine> m;
    std::vector<std::string> files;   // the kept files a lookup of kTyped[0] reads
    std::vector<std::string> headers; // their headers without the length
    std::vector<std::string> bodies;  // and their bodies as the kernel wrote them
    std::string root;                 // the drive's host directory, without links
};

void SettleTree(const brv::test::TestMachine& m) {
    for (const char* d : {"C:\\", "C:\\Alpha", "C:\\Alpha\\Beta", "C:\\Alpha\\beta", "C:\\Alpha\\Beta\\Gamma"}) {
        struct stat st;
        const std::string h = m.Host(d);
        if (::stat(h.c_str(), &st) != 0) continue;
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        times[1].tv_sec -= 1;
        ::utimensat(AT_FDCWD, h.c_str(), times, 0);
    }
}

Fixture& TheFixture() {
    static Fixture f = [] {
        Fixture x;
        // On a memory file system: every input is written and read back.
        x.m = std::make_unique<brv::test::TestMachine>(brv::test::TestMachine::MemoryParent());
        x.m->File("C:\\Alpha\\Beta\\Gamma\\File.Txt", "u").File("C:\\Alpha\\beta\\Gamma\\File.Txt", "l");
        x.m->File("C:\\Alpha\\Other\\Gamma\\File.Txt", "o").File("C:\\Outside\\Secret.Txt", "s").Open();
        ::symlink("../../..", (x.m->Host("C:\\Alpha") + "/bETA").c_str());
        SettleTree(*x.m);
        krn::ResolvedPath r;
        krn::ResolvePath("C:\\ALPHA\\BETA", r);   // keeps the listings on the way
        krn::internal::InvalidatePathCache();
        krn::ResolvePath(kTyped[0], r);            // keeps the route
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(x.m->Root() + "/cache", ec)) {
            std::ifstream in(e.path());
            std::string header;
            std::getline(in, header);
            header.erase(header.rfind(' ') + 1);
            std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            x.files.push_back(e.path().string());
            x.headers.push_back(header);
            x.bodies.push_back(body);
        }
        x.root = fs::canonical(x.m->Host("C:\\")).string();
        return x;
    }();
    return f;
}

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = TheFixture();
    if (size == 0 || f.files.empty()) return 0;
    const std::size_t which = (data[0] & 0x7F) % f.files.size();
    std::string body;
    if (data[0] & 0x80) {
        if (size < 2) return 0;
        body = f.bodies[which];
        const std::size_t at = std::min<std::size_t>(data[1], body.size());
        const std::string_view over(reinterpret_cast<const char*>(data + 2), size - 2);
        body.replace(at, std::min(over.size(), body.size() - at), over);
    } else {
        body.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }
    {
        std::ofstream out(f.files[which], std::ios::trunc | std::ios::binary);
        out << f.headers[which] << body.size() << '\n' << body;
    }
    for (const char* typed : kTyped) {
        krn::internal::InvalidatePathCache();
        krn::ResolvedPath r;
        if (krn::ResolvePath(typed, r) != krn::err::Ok) continue;
        // Component by component, the same letters as typed.
        std::string_view got(r.vyrPath), want(typed);
        CHECK(got.size() == want.size());
        CHECK(SameLetters(got, want));
        if (!r.exists) continue;
        std::error_code ec;
        const std::string real = fs::canonical(r.hostPath, ec).string();
        CHECK(ec || real == f.root || real.rfind(f.root + "/", 0) == 0);
        CHECK(real.find("/Outside") == std::string::npos);
    }
    return 0;
}
