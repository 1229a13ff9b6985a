// The scenario parser. Scenario files are outside input: every line is checked, sizes are
// bounded, and a fault is reported with its line.
#include "platform/window/display/scenario.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/window/display/framebuffer.h"
#include "platform/window/gx.h"

namespace gx::detail {

namespace {

// Turns scenario text into a list of steps and checks it before anything is played. ParseScenario
// splits a line into tokens, picks the branch for its verb and appends steps that carry their line
// number and source for later messages. LoadScenarioTree reads the first file, then follows its
// child scenarios depth first, looking for loops, too deep nesting and snapshots that would
// overwrite one another. The first fault stops the work and is left in error, normally with file
// and line.
constexpr std::size_t kMaxFile = 1 << 20;
constexpr std::size_t kMaxLine = 4096;
constexpr std::size_t kMaxSteps = 100000;
constexpr int kMaxSeconds = 3600;

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words and quoted texts ("..." with \n \r \t \\ \" escapes).
bool Tokenize(std::string_view line, std::vector<Token>& out, std::string& why) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        Token t;
        // A quote opens a quoted text only at the start of a token. The closing quote ends the
        // token even without a blank after it, so "a"b gives the quoted text a and the word b.
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\') {
                    // A backslash at the very end leaves closed false, so the line is refused as
                    // an unclosed text.
                    if (i >= line.size()) break;
                    char e = line[i++];
                    switch (e) {
                    case 'n': t.text += '\n'; break;
                    case 'r': t.text += '\r'; break;
                    case 't': t.text += '\t'; break;
                    case '\\': t.text += '\\'; break;
                    case '"': t.text += '"'; break;
                    default: why = std::string("unknown escape \\") + e; return false;
                    }
                    continue;
                }
                t.text += d;
            }
            if (!closed) {
                why = "a quoted text is not closed";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') t.text += line[i++];
        }
        out.push_back(std::move(t));
    }
    return true;
}

bool ParseSeconds(const Token& t, int& ms) {
    if (t.quoted || t.text.empty() || t.text.size() > 9) return false;
    char* end = nullptr;
    double v = std::strtod(t.text.c_str(), &end);
    // The whole token has to be a number, so 5s is refused. Writing !(v >= 0) instead of v < 0
    // also refuses NaN. The upper limit keeps the result at 3600000 ms or less, which fits an int;
    // adding 0.5 rounds to the nearest millisecond.
    if (!end || *end || !(v >= 0) || v > kMaxSeconds) return false;
    ms = static_cast<int>(v * 1000 + 0.5);
    return true;
}

bool ParseTarget(const Token& t, Target& out) {
    if (t.quoted) {
        out.byId = false;
        out.text = t.text;
        return true;
    }
    std::string_view s = t.text;
    if (!s.empty() && s[0] == '#') s.remove_prefix(1);
    // A quoted token is a text even if it reads "#101"; unquoted, #101 and 101 are the same
    // number. Five digits at most keep v far from overflowing, and the test below then cuts at
    // 65535: 65536 is refused.
    if (s.empty() || s.size() > 5) return false;
    std::uint32_t v = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (v > 0xFFFF) return false;
    out.byId = true;
    out.id = v;
    return true;
}

// Takes a or A: alike and gives the capital letter; drive is left alone on failure.
bool ParseDrive(const Token& t, char& drive) {
    std::string_view s = t.text;
    if (t.quoted || s.empty() || s.size() > 2) return false;
    if (s.size() == 2 && s[1] != ':') return false;
    char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (c < 'A' || c > 'Z') return false;
    drive = c;
    return true;
}

struct Named {
    const char* name;
    std::uint16_t vk;
};
constexpr Named kKeys[] = {
    {"Enter", key::Enter}, {"Return", key::Enter}, {"Esc", key::Esc}, {"Escape", key::Esc},
    {"Tab", key::Tab}, {"Backtab", key::Backtab}, {"Space", key::Space}, {"Up", key::Up},
    {"Down", key::Down}, {"Left", key::Left}, {"Right", key::Right}, {"Home", key::Home},
    {"End", key::End}, {"PageUp", key::PageUp}, {"PageDown", key::PageDown}, {"Insert", key::Insert},
    {"Delete", key::Delete}, {"Backspace", key::Backspace},
};

}  // namespace

bool ParseKeyName(std::string_view name, std::uint16_t& vkey, char32_t& ch, std::uint16_t& flags) {
    vkey = 0;
    ch = 0;
    flags = 0;
    std::uint16_t mods = 0;
    for (;;) {
        auto plus = name.find('+');
        // A plus at the end of the name is the key itself, not a separator. Ctrl++ first yields
        // the modifier Ctrl, then leaves "+", which goes on as a plain character.
        if (plus == std::string_view::npos || plus + 1 >= name.size()) break;
        std::string_view m = name.substr(0, plus);
        if (EqualNoCase(m, "Alt")) mods |= keyflag::Alt;
        else if (EqualNoCase(m, "Ctrl")) mods |= keyflag::Ctrl;
        else if (EqualNoCase(m, "Shift")) mods |= keyflag::Shift;
        else return false;
        name.remove_prefix(plus + 1);
    }
    if (name.empty()) return false;
    for (const Named& k : kKeys)
        if (EqualNoCase(name, k.name)) {
            vkey = k.vk;
            // Shift+Tab and Backtab are brought to one form, the Backtab key with the Shift flag,
            // so both spellings inject the same event.
            if (vkey == key::Tab && (mods & keyflag::Shift)) vkey = key::Backtab;
            if (vkey == key::Backtab) mods |= keyflag::Shift;
            flags = static_cast<std::uint16_t>(keyflag::VirtualKey | mods);
            if (vkey == key::Space) {
                ch = U' ';
                flags |= keyflag::Char;
            }
            return true;
        }
    // F10 gives n = 10 and so key::F1 + 9. A lone F is too short for this branch and becomes a
    // character. F0 and F13 fall through and are refused below, being longer than one character.
    if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2 && name.size() <= 3) {
        int n = 0;
        bool digits = true;
        for (char c : name.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c))) digits = false;
            else n = n * 10 + (c - '0');
        }
        if (digits && n >= 1 && n <= 12) {
            vkey = static_cast<std::uint16_t>(key::F1 + n - 1);
            flags = static_cast<std::uint16_t>(keyflag::VirtualKey | mods);
            return true;
        }
    }
    std::u32string u = FromUtf8(std::string(name));
    if (u.size() != 1) return false;
    ch = u[0];
    // With Alt or Ctrl the letter's case is dropped, so Ctrl+C and Ctrl+c are the same key; Shift
    // alone keeps it. The bound of 0x80 keeps the argument in the range tolower accepts.
    if ((mods & (keyflag::Alt | keyflag::Ctrl)) && ch < 0x80) ch = static_cast<char32_t>(std::tolower(static_cast<int>(ch)));
    flags = static_cast<std::uint16_t>(keyflag::Char | mods);
    return true;
}

// Starts by resetting out, so nothing of an earlier scenario remains. After a failure out still
// holds the steps read up to the fault and is not to be played.
bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& out, std::string& error) {
    out = Scenario{};
    out.file = fileName;
    if (text.size() > kMaxFile) {
        error = fileName + ": the scenario is larger than 1 MiB";
        return false;
    }
    int lineNo = 0;
    std::size_t pos = 0;
    // After a last line without a line feed, pos is one past the size. This ends the loop for the
    // branches that continue as well, and an empty text still passes once as one empty line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto fail = [&](const std::string& why) {
            error = fileName + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        if (line.size() > kMaxLine) return fail("the line is longer than 4096 characters");
        std::size_t first = line.find_first_not_of(" \t");
        // A # starts a comment only as the first character that is not blank; later in a line it
        // belongs to a target such as #101.
        if (first == std::string_view::npos || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        std::vector<Token> tk;
        std::string why;
        if (!Tokenize(line, tk, why)) return fail(why);
        if (tk.empty()) continue;
        if (tk[0].quoted) return fail("a step starts with its verb, not with a quoted text");
        std::string verb = tk[0].text;
        // Only the verb is folded to lower case; words after it, such as contains or msgbox, have
        // to be written in lower case.
        for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        Step st;
        st.line = lineNo;
        st.source = std::string(line.substr(first));
        std::size_t n = tk.size();
        auto push = [&](Step s) {
            if (out.steps.size() >= kMaxSteps) return false;
            out.steps.push_back(std::move(s));
            return true;
        };
        // The seconds have to be the last token. When they are missing st.timeoutMs keeps its
        // default, and the player then decides which limit holds.
        auto optionalSeconds = [&](std::size_t at) {
            if (at >= n) return true;
            if (at + 1 != n) return false;
            return ParseSeconds(tk[at], st.timeoutMs);
        };
        // These lines make no step. They set a value for the whole scenario, wherever they stand,
        // and a later line replaces an earlier one.
        if (verb == "timeout" || verb == "end-timeout") {
            int ms;
            if (n != 2 || !ParseSeconds(tk[1], ms)) return fail(verb + " takes a number of seconds");
            (verb == "timeout" ? out.timeoutMs : out.endTimeoutMs) = ms;
            continue;
        }
        if (verb == "key") {
            if (n < 2) return fail("key names at least one key");
            // One line with several keys becomes several steps with the same line and source, so
            // the player waits for idle before each key.
            for (std::size_t i = 1; i < n; ++i) {
                Step k = st;
                k.kind = StepKind::Key;
                if (tk[i].quoted || !ParseKeyName(tk[i].text, k.vkey, k.ch, k.flags))
                    return fail("unknown key \"" + tk[i].text + "\"");
                if (!push(k)) return fail("too many steps");
            }
            continue;
        }
        if (verb == "type") {
            if (n != 2 || !tk[1].quoted) return fail("type takes one quoted text");
            st.kind = StepKind::Type;
            st.text = tk[1].text;
        } else if (verb == "click" || verb == "dblclick") {
            if (n != 2 || !ParseTarget(tk[1], st.target)) return fail(verb + " takes a control: \"text\" or #number");
            st.kind = verb == "click" ? StepKind::Click : StepKind::DblClick;
        } else if (verb == "menu") {
            if (n < 2) return fail("menu takes the texts of the items along the path");
            for (std::size_t i = 1; i < n; ++i) {
                if (!tk[i].quoted) return fail("menu item texts are quoted");
                st.path.push_back(tk[i].text);
            }
            if (st.path.size() > 4) return fail("menu paths have at most four items");
            st.kind = StepKind::Menu;
        } else if (verb == "pick") {
            if (n != 3 || !ParseTarget(tk[1], st.target) || !tk[2].quoted)
                return fail("pick takes a drop-down list and a quoted entry");
            st.kind = StepKind::Pick;
            st.text = tk[2].text;
        } else if (verb == "insert") {
            if (n != 3 || !ParseDrive(tk[1], st.drive) || tk[2].text.empty())
                return fail("insert takes a drive letter and a medium name");
            st.kind = StepKind::Insert;
            st.text = tk[2].text;
        } else if (verb == "eject") {
            if (n != 2 || !ParseDrive(tk[1], st.drive)) return fail("eject takes a drive letter");
            st.kind = StepKind::Eject;
        } else if (verb == "wait") {
            if (n < 2) return fail("wait takes window, gone, text or msgbox");
            std::string what = tk[1].text;
            if (tk[1].quoted) return fail("wait takes window, gone, text or msgbox");
            if (what == "window" || what == "gone") {
                if (n < 3 || !ParseTarget(tk[2], st.target) || !optionalSeconds(3))
                    return fail("wait " + what + " takes a window number or \"title\" and optional seconds");
                st.kind = what == "window" ? StepKind::WaitWindow : StepKind::WaitGone;
            } else if (what == "text") {
                std::size_t at = 3;
                // The optional word shifts what follows by one: in wait text #5 contains "abc" 10
                // the quoted text is token 4 and the seconds token 5. Without it they are tokens 3
                // and 4. A quoted "contains" is the text to wait for.
                if (n > 3 && !tk[3].quoted && tk[3].text == "contains") {
                    st.contains = true;
                    ++at;
                }
                if (n < at + 1 || !ParseTarget(tk[2], st.target) || !tk[at].quoted || !optionalSeconds(at + 1))
                    return fail("wait text takes a control, [contains,] a quoted text and optional seconds");
                st.text = tk[at].text;
                st.kind = StepKind::WaitText;
            } else if (what == "msgbox") {
                if (!optionalSeconds(2)) return fail("wait msgbox takes optional seconds");
                st.kind = StepKind::WaitMsgBox;
            } else {
                return fail("wait takes window, gone, text or msgbox");
            }
        } else if (verb == "expect") {
            if (n < 3) return fail("expect takes a control or msgbox and a quoted text");
            // A quoted second token is never taken for a keyword, so expect "msgbox" "x" checks a
            // control whose text is msgbox.
            std::string what = tk[1].quoted ? "" : tk[1].text;
            if (what == "checked" || what == "unchecked") {
                if (n != 3 || !ParseTarget(tk[2], st.target)) return fail("expect " + what + " takes a check box");
                st.kind = StepKind::ExpectCheck;
                st.state = what == "checked";
            } else if (what == "enabled" || what == "disabled") {
                // Menu items are given by number alone, because the player looks them up by id.
                if (n != 3 || tk[2].quoted || !ParseTarget(tk[2], st.target) || !st.target.byId)
                    return fail("expect " + what + " takes a menu item number");
                st.kind = StepKind::ExpectItem;
                st.state = what == "enabled";
            } else {
                std::size_t at = 2;
                if (what == "msgbox") {
                    st.kind = StepKind::ExpectMsgBox;
                } else {
                    if (!ParseTarget(tk[1], st.target)) return fail("expect takes a control: \"text\" or #number");
                    st.kind = StepKind::Expect;
                }
                if (n > at && !tk[at].quoted && tk[at].text == "contains") {
                    st.contains = true;
                    ++at;
                }
                if (n != at + 1 || !tk[at].quoted) return fail("expect takes one quoted text");
                st.text = tk[at].text;
            }
        } else if (verb == "snapshot") {
            if (n != 2 || tk[1].text.empty()) return fail("snapshot takes a file name");
            st.kind = StepKind::Snapshot;
            st.text = tk[1].text;
        } else if (verb == "child-scenario") {
            if (n != 2 || tk[1].text.empty()) return fail("child-scenario takes a scenario file");
            st.kind = StepKind::ChildScenario;
            // A relative path starts from the directory of this scenario, not the current one: in
            // tests/a.txt, ../b.txt becomes b.txt.
            const std::filesystem::path child(tk[1].text);
            st.text = child.is_absolute() ? child.string()
                                          : (std::filesystem::path(fileName).parent_path() / child).lexically_normal().string();
        } else if (verb == "close") {
            if (n != 2 || !ParseTarget(tk[1], st.target)) return fail("close takes a window number or \"title\"");
            st.kind = StepKind::Close;
        } else {
            return fail("unknown step \"" + tk[0].text + "\"");
        }
        if (!push(std::move(st))) return fail("too many steps");
        if (end == text.size()) break;
    }
    return true;
}

// With the directory /tmp/s, out.txt becomes /tmp/s/out.txt, while a path that starts with a slash
// is kept as it is.
std::string SnapshotPath(const std::string& file, const std::string& snapshotDir) {
    if (!snapshotDir.empty() && !file.empty() && file[0] != '/') return snapshotDir + "/" + file;
    return file;
}

namespace {

// Counts the files of a chain with the first scenario included, so seven levels of children fit
// below it.
constexpr int kMaxNesting = 8;

bool ReadScenarioFile(const std::string& file, std::string& text, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read the scenario " + file;
        return false;
    }
    char buf[65536];
    // The last read usually fails for want of a full buffer but still delivers bytes, hence the
    // look at gcount. Reading stops soon after the limit is passed; the text is then too long, and
    // ParseScenario refuses it.
    while (f.read(buf, sizeof buf) || f.gcount() > 0) {
        text.append(buf, static_cast<std::size_t>(f.gcount()));
        if (text.size() > kMaxFile + 1) break;
    }
    if (f.bad()) {   // a directory opens, and fails at the first read
        error = "cannot read the scenario " + file;
        return false;
    }
    return true;
}

// Parses a scenario read by LoadScenarioTree: its children's files as absolute paths, which stay
// right in whatever directory the children run.
bool ParseLoaded(const std::string& text, const std::string& file, Scenario& out, std::string& error) {
    if (!ParseScenario(text, file, out, error)) return false;
    std::error_code ec;
    for (Step& st : out.steps)
        if (st.kind == StepKind::ChildScenario) {
            // ParseScenario has already tied the path to the scenario's directory. The absolute,
            // normalized form is also what LoadChildren compares to find loops. If it cannot be
            // formed, the path stays as it was.
            const std::filesystem::path full = std::filesystem::absolute(st.text, ec);
            if (!ec) st.text = full.lexically_normal().string();
        }
    return true;
}

// A snapshot step of the tree: the file it writes and where it stands.
struct Written {
    std::filesystem::path file;
    std::string where;
};

// Loads the scenarios `sc` names, depth first, noting every snapshot of the tree in `written`.
// `chain` holds the files from the first scenario down to `sc`.
bool LoadChildren(const Scenario& sc, const std::filesystem::path& snapshotDir, std::vector<std::filesystem::path>& chain,
                  std::vector<Written>& written, std::string& error) {
    // Entries before this index come from scenarios loaded earlier: parents, and siblings with
    // their children. Only those are compared, so a scenario may write one of its own snapshots
    // twice. Entries are not removed on return, so naming the same child twice is refused if it
    // writes a snapshot.
    const std::size_t own = written.size();
    for (const Step& st : sc.steps) {
        if (st.kind != StepKind::Snapshot) continue;
        // An absolute name replaces the directory here, just as SnapshotPath leaves such a name
        // alone.
        const std::filesystem::path file = (snapshotDir / st.text).lexically_normal();
        const std::string where = sc.file + ":" + std::to_string(st.line);
        for (std::size_t i = 0; i < own; ++i)
            if (written[i].file == file) {
                error = where + ": the snapshot " + file.string() + " is written by " + written[i].where +
                        " too (a child's snapshots go where its parent's do: give them names of their own)";
                return false;
            }
        written.push_back({file, where});
    }
    for (const Step& st : sc.steps) {
        if (st.kind != StepKind::ChildScenario) continue;
        const std::string where = sc.file + ":" + std::to_string(st.line) + ": ";
        const std::filesystem::path child(st.text);
        // Only the files leading down to this scenario count. Two steps may name the same child,
        // because it is taken off the chain after its own check.
        for (const auto& parent : chain)
            if (parent == child) {
                error = where + "the child scenario " + st.text + " is one of the scenarios that lead to it";
                return false;
            }
        if (chain.size() >= kMaxNesting) {
            error = where + "child scenarios nest at most " + std::to_string(kMaxNesting) + " deep";
            return false;
        }
        std::string text, why;
        if (!ReadScenarioFile(st.text, text, why)) {
            error = where + why;
            return false;
        }
        // Filled only to check the child and then dropped; the step keeps just the path. A parse
        // fault already names the child's file and line, so it gets no prefix, unlike a read
        // fault.
        Scenario sub;
        if (!ParseLoaded(text, st.text, sub, error)) return false;
        chain.push_back(child);
        const bool ok = LoadChildren(sub, snapshotDir, chain, written, error);
        chain.pop_back();
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Fills out before the children are checked, so out may hold a complete scenario even when the
// answer is false; callers have to go by the result.
bool LoadScenarioTree(const std::string& file, const std::string& snapshotDir, Scenario& out, std::string& error) {
    std::string text;
    if (!ReadScenarioFile(file, text, error)) return false;
    if (!ParseLoaded(text, file, out, error)) return false;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::absolute(snapshotDir.empty() ? "." : snapshotDir, ec);
    // The chain starts with the first file in the same absolute form as the children's paths, so a
    // child that names it again is found.
    std::vector<std::filesystem::path> chain = {std::filesystem::absolute(file, ec).lexically_normal()};
    std::vector<Written> written;
    return LoadChildren(out, dir, chain, written, error);
}

}  // namespace gx::detail
