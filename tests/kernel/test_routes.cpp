// Routes kept between processes: a directory path spelt otherwise than stored is followed by
// its kept route only while every directory on the way is as recorded, and a damaged or
// planted route never leads anywhere a lookup could not go by itself.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/internal.h"
#include "platform/kernel/krn.h"
#include "tests/support/forked.h"
#include "tests/support/settled.h"
#include "tests/support/testmachine.h"

namespace {

namespace fs = std::filesystem;
namespace err = krn::err;
using brv::test::InAnotherProcess;
using brv::test::Settle;
using brv::test::TestMachine;

constexpr const char* kTyped = "C:\\ALPHA\\BETA\\GAMMA\\FILE.TXT";

// The VYR path `path` resolves to in a process new to every directory, or "" when it names
// nothing.
std::string ResolvedCold(const std::string& path) {
    krn::internal::InvalidatePathCache();
    krn::ResolvedPath r;
    if (krn::ResolvePath(path, r) != err::Ok || !r.exists) return "";
    return r.vyrPath;
}

// Two directories under ALPHA whose names differ only in case, each with the same tree: a
// lookup by itself takes "Beta" (the first of the two in the kept listing's order, once that
// is kept), so a lookup that ends in "beta" shows that a route led it there.
class KeptRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        m.File("C:\\Alpha\\Beta\\Gamma\\File.Txt", "upper").File("C:\\Alpha\\beta\\Gamma\\File.Txt", "lower").Open();
        for (const char* d : {"C:\\", "C:\\Alpha", "C:\\Alpha\\Beta", "C:\\Alpha\\beta", "C:\\Alpha\\Beta\\Gamma",
                              "C:\\Alpha\\beta\\Gamma"})
            Settle(m.Host(d));
        ASSERT_NE(ResolvedCold("C:\\ALPHA\\BETA"), "");   // keeps the listings, too short for a route
        ASSERT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt");
        route = OnlyRoute();
        ASSERT_FALSE(route.empty());
        std::ifstream in(route);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string OnlyRoute() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(m.Root() + "/cache", ec))
            if (e.path().filename().string().starts_with("route-")) found.push_back(e.path().string());
        return found.size() == 1 ? found[0] : "";
    }

    // Writes the route's file anew: `body` after the header, with its length.
    void Plant(const std::string& body) const {
        std::ofstream(route, std::ios::trunc) << "vyr-route 1 " << body.size() << '\n' << body;
    }

    std::string Body() const { return text.substr(text.find('\n') + 1); }

    // A body as the kernel writes it, for the route through ALPHA, `name` and GAMMA, with the
    // time stamps the directories have now.
    std::string BodyNaming(const std::string& name) const {
        const std::string body = Body();
        const std::string root = body.substr(0, body.find('\n'));
        std::string b = root + "\nALPHA\\BETA\\GAMMA\n";
        std::string dir = root;
        for (const std::string& stored : {std::string("Alpha"), name, std::string("Gamma")}) {
            struct stat st {};
            ::stat(dir.c_str(), &st);
            char stamp[96];
            std::snprintf(stamp, sizeof stamp, "%llx %llx %lld %lld ", static_cast<unsigned long long>(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_mtim.tv_sec),
                          static_cast<long long>(st.st_mtim.tv_nsec));
            b += stamp + stored + "\n";
            dir += "/" + stored;
        }
        return b;
    }

    TestMachine m;
    std::string route, text;
};

TEST_F(KeptRoutes, ANewProcessFollowsTheKeptRoute) {
    EXPECT_NE(text.find("\nALPHA\\BETA\\GAMMA\n"), std::string::npos) << text;
    EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt");
    // A route naming the other of the two is followed: it holds for the directories as they are.
    Plant(BodyNaming("beta"));
    EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\beta\\Gamma\\File.Txt");
    std::string data;
    krn::internal::InvalidatePathCache();
    ASSERT_EQ(krn::ReadWholeFile(kTyped, data), err::Ok);
    EXPECT_EQ(data, "lower");
    // Other spellings and other files of the same directories keep working.
    EXPECT_EQ(ResolvedCold("C:\\ALPHA\\BETA\\GAMMA\\NOSUCH.TXT"), "");
    EXPECT_EQ(ResolvedCold("C:\\alpha\\beta\\gamma\\file.txt"), "C:\\Alpha\\beta\\Gamma\\File.Txt");
}

TEST_F(KeptRoutes, AChangeOnTheWayByAnotherProcessOrTheHostEndsTheRoute) {
    Plant(BodyNaming("beta"));
    // A directory made with the very spelling typed: the exact name wins, the route is stale.
    InAnotherProcess([&] { fs::create_directories(m.Host("C:\\Alpha") + "/BETA/GAMMA"); });
    std::ofstream(m.Host("C:\\Alpha") + "/BETA/GAMMA/FILE.TXT") << "exact";
    EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\BETA\\GAMMA\\FILE.TXT");
    // A directory on the way renamed: what it held is no longer reached through it.
    for (const char* d : {"C:\\Alpha", "C:\\Alpha\\BETA", "C:\\Alpha\\BETA\\GAMMA"}) Settle(m.Host(d));
    ASSERT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\BETA\\GAMMA\\FILE.TXT");
    std::ifstream in(route);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(kept.find(" BETA\n"), std::string::npos) << kept;   // kept anew, through BETA
    InAnotherProcess([&] { fs::rename(m.Host("C:\\Alpha") + "/BETA", m.Host("C:\\Alpha") + "/Moved"); });
    EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt");
    EXPECT_EQ(ResolvedCold("C:\\ALPHA\\MOVED\\GAMMA\\FILE.TXT"), "C:\\Alpha\\Moved\\GAMMA\\FILE.TXT");
}

// What a route claims is checked against the directories themselves: another name, a name
// that leaves the directory, a link, another spelling or drive, a cut file: none is followed.
TEST_F(KeptRoutes, ADamagedOrPlantedRouteLeadsNowhereElse) {
    ASSERT_EQ(::symlink("/", (m.Host("C:\\Alpha") + "/bETA").c_str()), 0);
    Settle(m.Host("C:\\Alpha"));
    ASSERT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt");   // kept anew
    std::ifstream in(route);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const std::string body = Body();
    const std::string planted[] = {
        BodyNaming("Other"),                                   // other letters
        BodyNaming("../Alpha/beta"),                           // out of the directory
        BodyNaming("bETA"),                                    // a link
        body.substr(body.find('\n') + 1),                      // no root line
        "/elsewhere" + body.substr(body.find('\n')),           // another drive's root
        [&] {                                                  // another spelling
            std::string b = BodyNaming("beta");
            return b.replace(b.find("ALPHA\\BETA"), 10, "ALPHA\\BETX");
        }(),
        BodyNaming("beta").substr(0, body.size() - 3),         // cut short
        [&] {                                                  // another time stamp
            std::string b = BodyNaming("beta");
            std::size_t line = b.find('\n', b.find('\n') + 1) + 1;
            std::size_t stamp = b.find(' ', b.find(' ', b.find(' ', line) + 1) + 1) + 1;
            b[stamp] = b[stamp] == '9' ? '8' : '9';
            return b;
        }(),
    };
    for (const auto& p : planted) {
        Plant(p);
        EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt") << p;
    }
    // The length in the header must be the body's.
    std::ofstream(route, std::ios::trunc) << "vyr-route 1 " << body.size() + 1 << '\n' << BodyNaming("beta");
    EXPECT_EQ(ResolvedCold(kTyped), "C:\\Alpha\\Beta\\Gamma\\File.Txt");
}

TEST(KeptRoute, NoneIsKeptThroughALinkOrAnUnsettledDirectory) {
    TestMachine m;
    m.File("C:\\Real\\Sub\\Deep\\File.Txt", "r").Open();
    ASSERT_EQ(::symlink("Real", m.Host("C:\\Linked").c_str()), 0);
    for (const char* d : {"C:\\", "C:\\Real", "C:\\Real\\Sub", "C:\\Real\\Sub\\Deep"}) Settle(m.Host(d));
    EXPECT_EQ(ResolvedCold("C:\\LINKED\\SUB\\DEEP\\FILE.TXT"), "C:\\Linked\\Sub\\Deep\\File.Txt");
    std::ofstream(m.Host("C:\\Real\\Sub") + "/New.Txt") << "n";   // Sub changed just now
    EXPECT_EQ(ResolvedCold("C:\\REAL\\SUB\\DEEP\\FILE.TXT"), "C:\\Real\\Sub\\Deep\\File.Txt");
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(m.Root() + "/cache", ec))
        EXPECT_FALSE(e.path().filename().string().starts_with("route-")) << e.path();
}

}  // namespace
