// mkkit: writes the Brenvik kit's distribution media into a directory.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/kernel/atomicfile.h"
#include "tools/hostio/hostio.h"
#include "tools/mkkit/mkkit.h"
#include "tools/mkkit/programdir.h"

namespace fs = std::filesystem;

namespace {

// Turns a command line into a finished kit tree: arguments are checked, the product data is
// loaded, the developer kit and then the debug kit are built into one temporary directory, and
// that directory takes OUTDIR's place. Both builds read the same KitSources, so its kit data and
// program directory must be filled in before the first. The summary is printed last, from the two
// result structures, so it appears only for a kit that is in place.
constexpr const char* kUsage =
    "usage: mkkit [--kit DIR] [--programs DIR] [--small] OUTDIR\n"
    "\n"
    "Writes the Brenvik kit's distribution media into OUTDIR (which must not exist, or be empty):\n"
    "  OUTDIR/brvk1 ...     the developer kit's numbered diskettes, one directory each\n"
    "  OUTDIR/kit           the developer kit in one directory, for installing from a fixed disk\n"
    "  OUTDIR/debug1 debug2 the debug kit's diskettes\n"
    "  OUTDIR/debug         the debug kit's directory source, one subdirectory per kernel level\n"
    "\n"
    "  --kit DIR       take the product data from DIR (the kit/ folder) instead of the copy built in\n"
    "  --programs DIR  take the build's programs (install, unpack, kelmora) from DIR\n"
    "                  (default: the ones that came with mkkit: vyr-programs/ beside the bin/\n"
    "                  that holds it in a build, ../lib/brenvik/ from there when installed)\n"
    "  --small         write the developer kit for the smaller diskettes\n";

// The casts make the 64-bit counts match %llu on hosts where uint64_t is unsigned long.
void Report(const std::vector<mkkit::Diskette>& disks) {
    for (const auto& d : disks) {
        std::printf("  %-8s \"%s\"  %zu files, %llu of %llu bytes\n", d.medium.c_str(), d.label.c_str(), d.files.size(),
                    static_cast<unsigned long long>(d.planned), static_cast<unsigned long long>(d.capacity));
    }
}

}  // namespace

// Answers 0 for help or a finished kit, 2 for a wrong command line and 1 for a failure after that.
int Run(int argc, char** argv) {
    std::string kitDir, programDir = mkkit::BuildProgramDirectory(), out;
    bool small = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        // The bound check keeps argv[++i] inside the array: a trailing "--kit" with no DIR falls
        // through to the last branch and is refused as unexpected.
        if ((a == "--kit" || a == "--programs") && i + 1 < argc) {
            (a == "--kit" ? kitDir : programDir) = argv[++i];
        } else if (a == "--small") {
            small = true;
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            // Only the first plain word becomes OUTDIR; a second one finds `out` filled and is
            // refused below.
            out = a;
        } else {
            std::cerr << "mkkit: unexpected argument \"" << a << "\"\n\n" << kUsage;
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    std::error_code ec;
    // is_empty also answers true for a regular file of zero bytes, so the is_directory test must
    // come first to refuse such a file.
    if (fs::exists(out, ec) && !(fs::is_directory(out, ec) && fs::is_empty(out, ec))) {
        std::cerr << "mkkit: " << out << " exists and is not an empty directory\n";
        return 1;
    }

    mkkit::KitSources src;
    src.programDir = programDir;
    std::string error;
    // Only a path that exists as something else is refused here. An empty kitDir means the
    // built-in copy and is passed over, and a missing kit directory is left to FromDirectory to
    // report.
    for (const std::string* dir : {&kitDir, &programDir}) {
        if (dir->empty()) continue;
        if (fs::exists(*dir, ec) && !fs::is_directory(*dir, ec)) {
            std::cerr << "mkkit: " << *dir << " is a file, not a directory\n";
            return 1;
        }
    }
    if (kitDir.empty()) src.kit = mkkit::KitFiles::Embedded();
    else if (!mkkit::KitFiles::FromDirectory(kitDir, src.kit, error)) {
        std::cerr << "mkkit: " << error << "\n";
        return 1;
    }

    // Everything is written into a directory beside OUTDIR and put in place at the end, so a
    // failed or ended build leaves nothing behind.
    fs::path target = fs::absolute(out, ec).lexically_normal();
    // A trailing slash survives normalising: "/tmp/kit/" has an empty file name, and its parent is
    // "/tmp/kit". Without this step the next line would create the target itself and the temporary
    // directory would be named from the wrong path.
    if (target.filename().empty()) target = target.parent_path();
    fs::create_directories(target.parent_path(), ec);
    std::string part;
    if (int e = krn::host::MakeDirectoryBeside(target.string(), part)) {
        std::cerr << "mkkit: cannot make a directory beside " << target.string() << ": " << std::strerror(e) << "\n";
        return 1;
    }
    // Removes the partly written tree and answers the exit status, so each failure from here on
    // can simply return it.
    auto fail = [&](const std::string& what) {
        std::cerr << "mkkit: " << what << "\n";
        fs::remove_all(part, ec);
        return 1;
    };

    mkkit::DevKitOptions dev;
    dev.disketteRoot = part;
    dev.fixedDiskDir = part + "/kit";
    dev.smallDiskettes = small;
    mkkit::DevKitResult devKit;
    if (!mkkit::BuildDevKit(src, dev, devKit, error)) return fail(error);

    mkkit::DebugKitOptions dbg;
    // Sharing `part` with the developer kit works because the media names differ: "debug1" and
    // "debug2" stand beside "brvk1" and the "kit" and "debug" folders.
    dbg.disketteRoot = part;
    dbg.sourceDirs.push_back(part + "/debug");
    mkkit::DebugKitResult debugKit;
    if (!mkkit::BuildDebugKit(src, dbg, debugKit, error)) return fail(error);

    if (int e = krn::host::PutDirectoryInPlace(part, target.string()))
        return fail("cannot put " + target.string() + " in place: " + std::strerror(e));

    std::printf("Developer kit: %u diskettes (DISK.NUM \"%u %u\": %u smaller ones of %llu bytes)\n",
                static_cast<unsigned>(devKit.diskettes.size()), devKit.smallCount, devKit.count, devKit.smallCount,
                static_cast<unsigned long long>(devKit.smallCapacity));
    Report(devKit.diskettes);
    // groupDiskettes runs parallel to groups, so one index serves both.
    for (std::size_t g = 0; g < devKit.groups.size(); ++g) {
        std::printf("  %-20s on diskettes", devKit.groups[g].c_str());
        for (unsigned n : devKit.groupDiskettes[g]) std::printf(" %u", n);
        std::printf("\n");
    }
    std::printf("Debug kit: diskettes at level %s, directory source levels", debugKit.disketteLevel.c_str());
    for (const auto& l : debugKit.levels) std::printf(" %s", l.c_str());
    std::printf("\n");
    Report(debugKit.diskettes);
    for (const auto& n : devKit.notes) std::printf("Note: %s\n", n.c_str());
    for (const auto& n : debugKit.notes) std::printf("Note: %s\n", n.c_str());
    std::printf("Written to %s\n", target.string().c_str());
    return 0;
}

int main(int argc, char** argv) {
    return hostio::Main("mkkit", [&] { return Run(argc, argv); });
}
