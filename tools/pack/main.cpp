// pack: makes and lists packed files on the host, for building kits by hand.
//
//   pack [-0..-9] OUTPUT [-C BASE] PATH...   pack files and directories (recursively); as with
//                                            tar, a relative PATH after -C BASE is taken in
//                                            BASE, and member names are the paths relative to
//                                            BASE (default: the current directory), joined
//                                            with "\"
//   pack -t FILE                             list the members of a packed file
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "platform/msgfile/msgfile.h"
#include "tools/hostio/hostio.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

// Collects files into a list of members and packs them into OUTPUT, or lists the members of an
// existing packed file. The whole input and the packed result are held in memory before OUTPUT is
// written, so an unreadable file or a refused name ends the run with OUTPUT untouched. Arguments
// are taken from left to right, which is why -C affects only the paths after it.
constexpr const char* kUsage =
    "usage: pack [-0..-9] OUTPUT [-C BASE] PATH...\n"
    "       pack -t FILE\n"
    "\n"
    "Packs files and directories (recursively) into OUTPUT, at deflate level -0 (stored) to -9\n"
    "(the default). As with tar, -C BASE makes the PATHs after it relative to BASE, and member\n"
    "names are the paths below BASE (default: the current directory). -t lists a packed file.\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

bool ReadHost(const fs::path& p, std::string& data) {
    std::string error;
    if (hostio::ReadFile(p.string(), data, error)) return true;
    std::fprintf(stderr, "pack: %s\n", error.c_str());
    return false;
}

// The system's wording of a packed-file error ("SYS1900: The file is not a packed file."),
// from the message file built in.
std::string Reason(pack::Rc rc) {
    krn::msg::MessageFile messages;
    if (krn::msg::Parse(krn::msg::SystemMessageFile(), messages) == 0)
        if (const krn::msg::Message* m = messages.Find(rc)) return krn::msg::Format(messages.component, *m, {});
    return "error " + std::to_string(rc);
}

std::uint32_t UnixTime(const fs::path& p) {
    std::error_code ec;
    auto t = fs::last_write_time(p, ec);
    if (ec) return 0;
    auto s = std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::file_clock::to_sys(t).time_since_epoch())
                 .count();
    // The member's time is unsigned, so a time before 1970 is stored as 0, the same value as for a
    // time that cannot be read.
    return s < 0 ? 0 : static_cast<std::uint32_t>(s);
}

bool AddFile(const fs::path& file, const fs::path& base, std::vector<pack::Member>& out) {
    pack::Member m;
    std::string rel = fs::relative(file, base).generic_string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    m.name = rel;
    if (!pack::ValidMemberName(m.name)) {
        std::fprintf(stderr, "pack: %s: not a name below %s\n", file.c_str(), base.c_str());
        return false;
    }
    if (!ReadHost(file, m.data)) return false;
    m.time = UnixTime(file);
    out.push_back(std::move(m));
    return true;
}

int List(const char* file) {
    std::string data;
    if (!ReadHost(file, data)) return 1;
    std::vector<pack::MemberInfo> infos;
    if (pack::Rc rc = pack::List(data, infos)) {
        std::fprintf(stderr, "pack: %s: %s\n", file, Reason(rc).c_str());
        return 1;
    }
    for (const auto& m : infos)
        std::printf("%10llu %10llu %s 0x%02x %s\n", static_cast<unsigned long long>(m.size),
                    static_cast<unsigned long long>(m.packedSize), m.method == pack::kDeflate ? "deflate" : "stored ",
                    m.attributes, m.name.c_str());
    return 0;
}

}  // namespace

int Run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() == 2 && args[0] == "-t") return List(args[1].c_str());
    int level = 9;
    std::size_t i = 0;
    if (i < args.size() && args[i].size() == 2 && args[i][0] == '-' && args[i][1] >= '0' && args[i][1] <= '9')
        level = args[i++][1] - '0';
    if (i >= args.size()) return Usage();
    fs::path output = args[i++];
    fs::path base = fs::current_path();
    std::vector<pack::Member> members;
    bool any = false;
    for (; i < args.size(); ++i) {
        if (args[i] == "-C") {
            if (++i >= args.size()) return Usage();
            base = fs::absolute(args[i]);
            continue;
        }
        // A relative path is taken in BASE, as tar's -C does.
        fs::path p = fs::path(args[i]).is_absolute() ? fs::path(args[i]) : base / args[i];
        any = true;
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // A directory that cannot be read stops the run: a package missing its files
            // without a word would be worse than none.
            std::vector<fs::path> files;
            fs::recursive_directory_iterator it(p, ec), end;
            for (; !ec && it != end; it.increment(ec)) {
                std::error_code fe;
                if (it->is_regular_file(fe)) files.push_back(it->path());
            }
            if (ec) {
                std::fprintf(stderr, "pack: cannot read the directory %s: %s\n",
                             (it != end ? it->path() : p).c_str(), ec.message().c_str());
                return 1;
            }
            std::sort(files.begin(), files.end());
            for (auto& f : files)
                if (!AddFile(f, base, members)) return 1;
        } else if (!AddFile(p, base, members)) {
            return 1;
        }
    }
    if (!any) return Usage();
    std::string out;
    if (pack::Rc rc = pack::Pack(members, out, level)) {
        std::fprintf(stderr, "pack: cannot pack: %s\n", Reason(rc).c_str());
        return 1;
    }
    if (int e = krn::host::ReplaceFile(output.string(), out)) {
        std::fprintf(stderr, "pack: cannot write %s: %s\n", output.c_str(), std::strerror(e));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    return hostio::Main("pack", [&] { return Run(argc, argv); });
}
