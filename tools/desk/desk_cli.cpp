// `vyr desk`: the desktop of a machine as a tree or JSON, and changes by hand.
#include "tools/desk/desk_cli.h"

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tools/desk/desk_tree.h"
#include "platform/desktop/openplan.h"
#include "platform/desktop/qz.h"
#include "platform/desktop/setup.h"
#include "platform/desktop/store.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sysinfo.h"

namespace qz {

namespace {

const char kUsage[] =
    "usage: vyr desk DIR [--json]\n"
    "       vyr desk DIR create CLASS TITLE SETUP LOCATION [--replace | --update]\n"
    "       vyr desk DIR destroy ID\n"
    "       vyr desk DIR register CLASS MODULE\n"
    "       vyr desk DIR open ID\n"
    "CLASS is QZFolder, QZProgram or QZShadow, which every desktop knows, or a class registered\n"
    "with register. SETUP is a list of KEY=value; items (OBJECTID=<NAME>; EXENAME=C:\\X.EXE; ...),\n"
    "LOCATION the object id of a folder (\"<QZ_DESKTOP>\" is the desktop itself).\n"
    "ID is an object id such as \"<BK_BRENVIK>\" or a handle such as 0x00010002.\n";

// Answers 2, the exit code for bad usage, so a caller can return the result directly; `--help`
// prints the same text to standard output and answers 0 instead.
int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

const char* ReasonText(std::uint32_t code) {
    switch (code) {
    case error::InvalidArgument: return "a value is missing or not allowed here";
    case error::InvalidTitle: return "the title is empty, too long or holds a control character";
    case error::InvalidSetup: return "the setup string is not a list of KEY=value; items";
    case error::InvalidObjectId: return "the object id is not of the form <NAME>";
    case error::ClassNotRegistered: return "the class is not registered";
    case error::LocationNotFound: return "no folder has that object id";
    case error::ObjectExists: return "an object with that object id exists (use --replace or --update)";
    case error::ObjectNotFound: return "no such object";
    case error::ModuleNotFound: return "the module file does not exist";
    case error::NotDestroyable: return "the desktop itself cannot be destroyed";
    case error::DesktopFull: return "the desktop has no free object number";
    case error::Database: return "the machine's database cannot be used";
    default: return "failed";
    }
}

// Reads LastError at once, so call it straight after the call that failed: another desktop call in
// between could replace the code. The result is the exit code 1, which lets callers write `return
// Refused(...)`.
int Refused(const char* what) {
    std::fprintf(stderr, "vyr desk: %s: %s\n", what, ReasonText(LastError()));
    return 1;
}

// Read inside a signal handler, hence volatile sig_atomic_t. Zero means that no program is
// running.
volatile sig_atomic_t g_child = 0;

void PassSignal(int sig) {
    // The test for a positive id matters because kill with 0 would signal this command's whole
    // process group.
    if (g_child > 0) ::kill(static_cast<pid_t>(g_child), sig);
}

// While a program started from the desktop runs, the terminal's interrupt reaches the program
// itself and termination requests are handed on to it, as with `vyr run`.
class ChildSignals {
public:
    // The previous actions are saved in the order SIGINT, SIGQUIT, SIGTERM, SIGHUP, and the
    // destructor relies on the same order. Until Open stores the process id in g_child, PassSignal
    // does nothing.
    ChildSignals() {
        struct sigaction ign{}, pass{};
        ign.sa_handler = SIG_IGN;
        pass.sa_handler = PassSignal;
        sigaction(SIGINT, &ign, &old_[0]);
        sigaction(SIGQUIT, &ign, &old_[1]);
        sigaction(SIGTERM, &pass, &old_[2]);
        sigaction(SIGHUP, &pass, &old_[3]);
    }
    ~ChildSignals() {
        // Cleared before the old actions come back, so a late signal isn't sent to the id of a
        // process that has already ended.
        g_child = 0;
        sigaction(SIGINT, &old_[0], nullptr);
        sigaction(SIGQUIT, &old_[1], nullptr);
        sigaction(SIGTERM, &old_[2], nullptr);
        sigaction(SIGHUP, &old_[3], nullptr);
    }
    // A copy would put the old signal actions back a second time, and possibly while a program is
    // still running.
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;

private:
    struct sigaction old_[4];
};


// An object id, or a handle in hexadecimal ("0x" optional) or decimal.
Object ResolveObject(std::string_view id) {
    if (!id.empty() && id.front() == '<') return FindObject(std::string(id).c_str());
    std::string s(id);
    char* end = nullptr;
    // Base 0 takes digits without a prefix as decimal, or as octal after a leading zero. So
    // 0x00010002 and 65538 name the same handle.
    unsigned long v = std::strtoul(s.c_str(), &end, s.starts_with("0x") || s.starts_with("0X") ? 16 : 0);
    // Refuses an empty text, characters left over after the number, zero (which means "no object")
    // and values that don't fit in the 32 bits of a handle. "12x" fails because `end` stops at the
    // x.
    if (s.empty() || !end || *end || v == 0 || v > 0xFFFFFFFFul) return {};
    ObjectInfo info;
    // A well-formed number counts only if an object has that handle, so callers need to test only
    // for the empty result.
    return GetObjectInfo(static_cast<Object>(v), &info) ? static_cast<Object>(v) : Object{};
}

std::string JsonText(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Holds a reference to the image and pointers to its objects, so the image must outlive the tree
// and its object list must not change meanwhile.
struct Tree {
    const DesktopImage& image;
    std::map<Object, std::vector<const StoredObject*>> children;

    explicit Tree(const DesktopImage& im) : image(im) {
        // Objects without a folder are roots and get no entry. Within a folder the children keep
        // the order of the image.
        for (const StoredObject& o : im.objects)
            if (o.folder) children[o.folder].push_back(&o);
    }

    // Appends one object and, for a folder, everything below it by recursion. An object names a
    // single folder and the desktop names none, so with unique handles the walk down from the
    // desktop can't return to an object it has written. The caller writes the indentation before
    // the opening brace; `depth` only sets that of the contents.
    void Json(const StoredObject& o, int depth, std::string& out) const {
        std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
        out += "{\"handle\": " + JsonText(HandleText(o.handle)) + ", \"class\": " + JsonText(o.className) +
               ", \"title\": " + JsonText(o.title) + ", \"objectId\": " + JsonText(o.objectId) +
               ", \"setup\": " + JsonText(o.setup) + ", \"items\": {";
        std::vector<SetupItem> items;
        std::string error;
        // Splits the setup string into keys and values for readers that don't want to parse it.
        // The error text isn't used, and the raw string has already been written under "setup".
        ParseSetup(o.setup, items, error);
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? ", " : "") + JsonText(items[i].key) + ": " + JsonText(items[i].value);
        out += "}";
        // Only objects of the folder class get a "contents" key, and an empty folder gets an empty
        // list, so a reader can tell an empty folder from an object that isn't one.
        if (o.className == kFolderClass) {
            out += ", \"contents\": [";
            auto it = children.find(o.handle);
            if (it != children.end() && !it->second.empty()) {
                for (std::size_t i = 0; i < it->second.size(); ++i) {
                    // At depth 0 the children stand on lines indented by two spaces and the
                    // closing bracket returns to the margin; each level adds two more.
                    out += i ? ",\n" : "\n";
                    out += pad + "  ";
                    Json(*it->second[i], depth + 1, out);
                }
                out += "\n" + pad;
            }
            out += "]";
        }
        out += "}";
    }
};

// The whole text is built before anything is written, so a desktop that can't be read leaves
// standard output empty.
int Show(bool json) {
    DesktopImage image;
    std::string error;
    if (!ReadDesktop(image, error)) {
        std::fprintf(stderr, "vyr desk: %s\n", error.c_str());
        return 1;
    }
    const StoredObject* desktop = nullptr;
    // The desktop is the object that has both no folder and the desktop's object id; another
    // object without a folder isn't taken for it.
    for (const StoredObject& o : image.objects)
        if (!o.folder && o.objectId == kDesktopId) desktop = &o;
    if (!desktop) {
        std::fprintf(stderr, "vyr desk: the desktop folder is missing\n");
        return 1;
    }
    Tree tree(image);
    std::string out;
    if (json) {
        out = "{\"classes\": [";
        for (std::size_t i = 0; i < image.classes.size(); ++i)
            out += (i ? ", " : "") + std::string("{\"name\": ") + JsonText(image.classes[i].name) +
                   ", \"module\": " + JsonText(image.classes[i].module) + "}";
        out += "],\n\"desktop\": ";
        tree.Json(*desktop, 0, out);
        out += "}\n";
    } else {
        out = DesktopTreeText(image);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}

int Create(int argc, char** argv) {
    // The count includes DIR and the word "create", so the four values are argv[2] to argv[5]: 6
    // without an option, 7 with one.
    if (argc < 6 || argc > 7) return Usage();
    // Without an option an object id already in use makes the call fail, and ReasonText then
    // points to the two options.
    std::uint32_t flags = ifexists::Fail;
    if (argc == 7) {
        std::string_view opt = argv[6];
        if (opt == "--replace")
            flags = ifexists::Replace;
        else if (opt == "--update")
            flags = ifexists::Update;
        else
            return Usage();
    }
    Object h = CreateObject(argv[2], argv[3], argv[4], argv[5], flags);
    if (!h) return Refused("cannot create the object");
    ObjectInfo info;
    GetObjectInfo(h, &info);
    std::printf("%s %s\n", HandleText(h).c_str(), info.objectId);
    std::fflush(stdout);
    return 0;
}

int Destroy(int argc, char** argv) {
    if (argc != 3) return Usage();
    Object h = ResolveObject(argv[2]);
    // ResolveObject can refuse an ID by its own checks, without any desktop call, so the message
    // names the ID and doesn't ask LastError.
    if (!h) {
        std::fprintf(stderr, "vyr desk: no object %s\n", argv[2]);
        return 1;
    }
    if (!DestroyObject(h)) return Refused("cannot destroy the object");
    return 0;
}

int Register(int argc, char** argv) {
    if (argc != 4) return Usage();
    if (!RegisterObjectClass(argv[2], argv[3])) return Refused("cannot register the class");
    return 0;
}

// Plans the opening from a fresh image of the desktop, and starts a program only if the plan asks
// for one. The other kinds of plan end here with a message and exit code 1.
int Open(int argc, char** argv) {
    if (argc != 3) return Usage();
    Object h = ResolveObject(argv[2]);
    if (!h) {
        std::fprintf(stderr, "vyr desk: no object %s\n", argv[2]);
        return 1;
    }
    DesktopImage image;
    std::string error;
    if (!ReadDesktop(image, error)) {
        std::fprintf(stderr, "vyr desk: %s\n", error.c_str());
        return 1;
    }
    const OpenPlan plan = PlanOpen(image, h, krn::BootDrive());
    switch (plan.kind) {
    case OpenKind::Refused: std::fprintf(stderr, "vyr desk: %s %s\n", argv[2], plan.reason.c_str()); return 1;
    case OpenKind::Folder:
    case OpenKind::ClassList:
        std::fprintf(stderr, "vyr desk: %s opens in a window: vyr desktop DIR shows it\n", argv[2]);
        return 1;
    case OpenKind::Program: break;
    }
    // Empties this process's buffer first, so that its own output can't appear after the
    // program's.
    std::fflush(stdout);
    // In place before the start, so an interrupt typed while the program is starting doesn't end
    // this command. Every return below restores the old actions through the destructor.
    ChildSignals signals;
    krn::Pid pid = 0;
    if (krn::Rc rc = StartPlannedProgram(plan, krn::StartOptions{}, pid)) {
        std::fprintf(stderr, "vyr desk: cannot start %s: %s (%u)\n", plan.program.c_str(), krn::ErrorName(rc), rc);
        return 1;
    }
    // From here on SIGTERM and SIGHUP are passed to the program.
    g_child = pid;
    krn::ChildResult result;
    if (krn::Rc rc = krn::WaitChild(pid, result)) {
        std::fprintf(stderr, "vyr desk: waiting for %s: %s (%u)\n", plan.program.c_str(), krn::ErrorName(rc), rc);
        return 1;
    }
    // An exit status keeps only eight bits: 256 would arrive as 0 and look like success, so larger
    // codes become 255.
    return static_cast<int>(result.exitCode > 255 ? 255 : result.exitCode);
}

}  // namespace

int DeskCommand(int argc, char** argv) {
    if (argc < 1 || !argv || !argv[0]) return Usage();
    if (std::string_view(argv[0]) == "--help" || std::string_view(argv[0]) == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    std::string error;
    // The subcommands work on the machine opened here and never look at DIR again. It is opened
    // before the subcommand is checked, so a DIR that can't be opened answers 1 even when the
    // subcommand is unknown.
    if (!krn::OpenMachineAt(argv[0], error)) {
        std::fprintf(stderr, "vyr desk: %s\n", error.c_str());
        return 1;
    }
    if (argc == 1) return Show(false);
    std::string_view sub = argv[1];
    // With further arguments `--json` matches no subcommand below and ends in the usage text.
    if (sub == "--json" && argc == 2) return Show(true);
    if (sub == "create") return Create(argc, argv);
    if (sub == "destroy") return Destroy(argc, argv);
    if (sub == "register") return Register(argc, argv);
    if (sub == "open") return Open(argc, argv);
    return Usage();
}

}  // namespace qz
