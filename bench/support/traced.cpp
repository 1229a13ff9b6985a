/*
 * Runs a command under strace, which logs to a temporary file, and then reads that file back.
 * CountCalls takes the total from strace's summary table. FlushedPaths goes through the log call
 * by call: ParseCall splits a line, FdPath and Join turn its arguments into paths, and flushes and
 * moves are gathered separately. Names are settled only after the last line, because a file may be
 * flushed first and renamed later.
 */
#include "bench/support/traced.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace brv::bench {

namespace {

// mkstemp writes the chosen name into `tmpl`. Only the name is needed, as strace opens the file
// itself, so the descriptor is closed at once; the caller removes the file.
std::string TraceFile() {
    char tmpl[] = "/tmp/brv-trace-XXXXXX";
    int fd = ::mkstemp(tmpl);
    if (fd >= 0) ::close(fd);
    return tmpl;
}

std::vector<std::string> Traced(const std::vector<std::string>& head, const std::vector<std::string>& argv) {
    std::vector<std::string> all = head;
    // Ends strace's own options, so that nothing in the command is taken for one.
    all.push_back("--");
    all.insert(all.end(), argv.begin(), argv.end());
    return all;
}

// The arguments of one traced call: "PID  name(args) = result" (a call another thread broke
// into shows its arguments on its first line, "<unfinished ...>" after them).
struct Call {
    std::string pid, name;
    std::vector<std::string> args;
};

// Splits a line at the commas outside quotes and path annotations, dropping the quotes: 12
// rename("/a", "/b") = 0 gives pid 12, name rename, arguments /a and /b. False for a line that
// starts no call.
bool ParseCall(const std::string& line, Call& c) {
    std::size_t i = 0;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    c.pid = line.substr(0, i);
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t open = line.find('(', i);
    // A "<... resumed>" line is the rest of a call whose arguments were on an earlier line.
    if (open == std::string::npos || line.compare(i, 4, "<...") == 0) return false;
    c.name = line.substr(i, open - i);
    c.args.clear();
    std::string cur;
    bool quoted = false;
    int depth = 0, parens = 0;   // within a path annotation; within "(deleted)" after one
    for (std::size_t k = open + 1; k < line.size(); ++k) {
        char ch = line[k];
        if (quoted) {
            // An escaped character is taken as it stands, so an escaped quote does not end the
            // string.
            if (ch == '\\' && k + 1 < line.size()) cur += line[++k];
            else if (ch == '"') quoted = false;
            else cur += ch;
            continue;
        }
        if (ch == '"') quoted = true;
        else if (ch == '<' && line.compare(k, 15, "<unfinished ...") == 0) break;
        else if (ch == '<') ++depth, cur += ch;
        else if (ch == '>') --depth, cur += ch;
        else if (ch == '(' && depth == 0) ++parens, cur += ch;
        else if (ch == ')' && depth == 0 && parens > 0) --parens, cur += ch;
        else if (ch == ',' && depth == 0) {
            c.args.push_back(cur);
            cur.clear();
            while (k + 1 < line.size() && line[k + 1] == ' ') ++k;
        } else if (ch == ')' && depth == 0) break;
        else cur += ch;
    }
    c.args.push_back(cur);
    return true;
}

// "9</a/b>" -> fd 9, path "/a/b"; a file with no name reads "9</a/#1234>(deleted)". False for
// an argument with no path annotation.
bool FdPath(const std::string& arg, std::string& fd, std::string& path) {
    auto lt = arg.find('<'), gt = arg.rfind('>');
    if (lt == std::string::npos || gt == std::string::npos || gt < lt) return false;
    fd = arg.substr(0, lt);
    path = arg.substr(lt + 1, gt - lt - 1);
    return true;
}

// Places a name as the *at calls do: an absolute one stands alone, a relative one goes below the
// directory, so 5</a/b> and c give /a/b/c. Empty when the directory has no annotation; callers
// then record no move.
std::string Join(const std::string& dirArg, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string fd, dir;
    if (!FdPath(dirArg, fd, dir)) return "";
    return dir + "/" + name;
}

}  // namespace

CallCount CountCalls(const std::vector<std::string>& argv, const RunOptions& options) {
    CallCount c;
    const std::string out = TraceFile();
    int rc = Run(Traced({"strace", "-f", "-c", "-o", out}, argv), options);
    std::ifstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        // "100.00  SECONDS  USECS/CALL  CALLS  [ERRORS]  total"
        if (w.size() >= 5 && w.back() == "total") c.calls = std::atoll(w[3].c_str());
    }
    std::filesystem::remove(out);
    // Without a total line the count stays 0, which is no valid result even if the status is 0.
    c.ok = rc == 0 && c.calls > 0;
    return c;
}

Flushes FlushedPaths(const std::vector<std::string>& argv, const std::string& under, const RunOptions& options) {
    Flushes f;
    const std::string out = TraceFile();
    int rc = Run(Traced({"strace", "-f", "-qq", "-y", "-o", out, "-e",
                         "trace=fsync,fdatasync,sync_file_range,rename,renameat,renameat2,link,linkat"},
                        argv),
                 options);
    std::vector<std::string> flushed;
    std::map<std::string, std::string> movedTo;        // a name (or an unnamed file) -> where it went
    std::map<std::string, std::string> fdPaths;        // "PID fd" and "fd" -> the last path seen
    std::ifstream in(out);
    std::string line;
    Call c;
    while (std::getline(in, line)) {
        if (!ParseCall(line, c)) continue;
        for (const auto& a : c.args) {
            std::string fd, path;
            // Threads share descriptors but log under different PIDs, so the path is also kept
            // under the bare number, for a thread that has not shown the descriptor itself.
            if (FdPath(a, fd, path)) fdPaths[c.pid + " " + fd] = fdPaths[fd] = path;
        }
        bool failed = line.find(") = -1") != std::string::npos;
        if (failed) continue;
        if (c.name == "fsync" || c.name == "fdatasync" || c.name == "sync_file_range") {
            std::string fd, path;
            ++f.calls;
            if (!c.args.empty() && FdPath(c.args[0], fd, path)) flushed.push_back(path);
        } else if ((c.name == "rename" || c.name == "link") && c.args.size() >= 2) {
            // These calls carry no directory argument, so a relative source cannot be placed and
            // is skipped.
            if (!c.args[0].empty() && c.args[0][0] == '/') movedTo[c.args[0]] = c.args[1];
        } else if ((c.name == "renameat" || c.name == "renameat2") && c.args.size() >= 4) {
            std::string from = Join(c.args[0], c.args[1]), to = Join(c.args[2], c.args[3]);
            if (!from.empty() && !to.empty()) movedTo[from] = to;
        } else if (c.name == "linkat" && c.args.size() >= 4) {
            std::string to = Join(c.args[2], c.args[3]), from;
            std::string fd, path;
            if (c.args[1].empty() && FdPath(c.args[0], fd, path)) from = path;   // AT_EMPTY_PATH
            else if (c.args[1].rfind("/proc/self/fd/", 0) == 0) {
                // 14 is the length of "/proc/self/fd/", leaving the number. This PID's own entry
                // is preferred to the one shared by all.
                std::string n = c.args[1].substr(14);
                from = fdPaths.count(c.pid + " " + n) ? fdPaths[c.pid + " " + n] : fdPaths[n];
            } else from = Join(c.args[0], c.args[1]);
            if (!from.empty() && !to.empty()) movedTo[from] = to;
        }
    }
    std::filesystem::remove(out);
    const std::string prefix = under + "/";
    std::set<std::string> paths;
    for (std::string p : flushed) {
        // Follows a chain of moves, as from a to b and then b to c. The limit of 8 ends the loop
        // when names were moved in a circle.
        for (int step = 0; step < 8 && movedTo.count(p); ++step) p = movedTo[p];
        // The slash in `prefix` keeps out siblings: with /x/out, the path /x/out2/f does not
        // match. The directory itself has no such slash and is compared on its own.
        if (p != under && p.rfind(prefix, 0) != 0) continue;
        std::error_code ec;
        // Looks at the disk as it is now, so the tree must not be cleared between the run and this
        // check. The set drops duplicates and sorts.
        if (std::filesystem::exists(p, ec)) paths.insert(p);
        else ++f.unplaced;
    }
    f.paths.assign(paths.begin(), paths.end());
    f.ok = rc == 0;
    return f;
}

}  // namespace brv::bench
