// Contents of the kit's files.
#include "tools/mkkit/content.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/mkkit/books.h"
#include "tools/mkkit/kittext.h"

#include "platform/help/library.h"

// Turns one content description, already split into words, into the bytes of a kit file.
// MakeContent picks the branch by the first word: texts, books and help sources come from the kit,
// programs from the build directory, and the remaining kinds are made up. Made-up bytes are drawn
// from a Generator seeded with the file's name, in some kinds with the level added, so equal
// inputs give equal files. The draws form one sequence, so adding, dropping or reordering one
// changes what follows it.
extern char** environ;

namespace fs = std::filesystem;

namespace mkkit {

namespace {

// A small deterministic generator (splitmix64), seeded from a name.
struct Generator {
    std::uint64_t state;
    explicit Generator(std::string_view seed) {
        std::uint64_t h = 1469598103934665603ull;   // FNV-1a
        // Reading the bytes as unsigned keeps the seed the same whether or not the host's plain
        // char is signed.
        for (unsigned char c : seed) {
            h ^= c;
            h *= 1099511628211ull;
        }
        state = h;
    }
    // The state only moves on by a fixed step and the mixing works on a copy. Overflow wraps, as
    // unsigned arithmetic defines.
    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Answers 0 to n - 1; n must not be 0, since it is the divisor.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
};

// Names pick from this table by index, so reordering or extending it changes generated names. The
// longest entry has 7 letters, which bounds a name's length.
constexpr const char* kSyllables[] = {"Gx", "Krn", "Qz", "Win", "Msg", "Query", "Set", "Create", "Destroy",
                                      "Window", "Frame", "Dlg", "Item", "Text", "Pos", "Size", "Rect",
                                      "Paint", "Menu", "Help", "File", "Path", "Open", "Close", "Read",
                                      "Write", "Sem", "Event", "Thread", "Queue", "Post", "Send", "Load",
                                      "Free", "Module", "Proc", "Class", "Object", "Setup", "Icon"};

// Joins 2 to 4 syllables, so a name has at most 4 * 7 = 28 characters. It takes one draw for the
// count and one for each syllable.
std::string SymbolName(Generator& g) {
    std::string s;
    int parts = 2 + static_cast<int>(g.Below(3));
    for (int i = 0; i < parts; ++i) s += kSyllables[g.Below(std::size(kSyllables))];
    return s;
}

// Writes the low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::string& b, std::uint16_t v) {
    b += static_cast<char>(v & 0xFF);
    b += static_cast<char>(v >> 8);
}

void Put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A picture of `w` x `h` pixels in 16 colours: a frame, a disc and a bar, placed and coloured
// after the name.
std::string Picture(std::string_view magic, std::string_view name, int w, int h, bool mask) {
    Generator g(name);
    std::string b(magic);
    Put16(b, static_cast<std::uint16_t>(w));
    Put16(b, static_cast<std::uint16_t>(h));
    Put16(b, 4);
    static constexpr std::uint32_t kPalette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                                   0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                                   0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (std::uint32_t c : kPalette) Put32(b, c);
    // The centre falls in the middle half of the picture: for a width of 32, cx is 8 + 0..15. The
    // radius is then 5 + 0..4. Width must be at least 6, or w / 6 would make Below divide by zero.
    int cx = w / 4 + static_cast<int>(g.Below(static_cast<std::uint32_t>(w / 2)));
    int cy = h / 4 + static_cast<int>(g.Below(static_cast<std::uint32_t>(h / 2)));
    int r = w / 6 + static_cast<int>(g.Below(static_cast<std::uint32_t>(w / 6)));
    // Colours run from 1 to 14, which keeps the frame and disc distinct from the background, 15.
    // The disc is drawn from the generator before the frame.
    int disc = 1 + static_cast<int>(g.Below(14)), frame = 1 + static_cast<int>(g.Below(14));
    int bar = static_cast<int>(g.Below(static_cast<std::uint32_t>(h)));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; x += 2) {
            // The order of the tests decides what lies on top: frame, then disc, then the
            // three-row bar, then background.
            auto colour = [&](int px) {
                if (px == 0 || y == 0 || px == w - 1 || y == h - 1) return frame;
                if ((px - cx) * (px - cx) + (y - cy) * (y - cy) <= r * r) return disc;
                if (y >= bar && y < bar + 3) return 8;
                return 15;
            };
            // Two pixels share a byte, the left one in the high half: colours 3 and 15 give 0x3F.
            // The step of two expects an even width.
            b += static_cast<char>((colour(x) << 4) | colour(x + 1));
        }
    }
    // The mask takes one bit for each pixel, so 32 x 32 pixels need 128 bytes.
    if (mask) b.append(static_cast<std::size_t>(w * h / 8), '\0');   // every pixel opaque
    return b;
}

// The file name of a VYR path, and that name without its extension.
std::string_view BaseName(std::string_view path) {
    // Either separator ends the folder part. The answer is a view into the caller's path and must
    // not outlive it.
    std::size_t at = path.find_last_of("\\/");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Cuts at the first dot, so A.B.C gives A; a name without a dot stays whole, because substr
// accepts npos as a length.
std::string_view Stem(std::string_view path) {
    std::string_view b = BaseName(path);
    return b.substr(0, b.find('.'));
}

std::string SymbolMap(std::string_view name, std::uint64_t count) {
    Generator g(name);
    std::ostringstream o;
    std::string module(Stem(name));
    o << " Symbol map of " << module << "\n\n  Address         Public by value\n\n";
    std::uint32_t offset = 0x10;
    char line[96];
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each symbol lies 0x10 to 0x18F past the one before. The offset runs on across segments
        // instead of starting again.
        offset += 0x10 + g.Below(0x180);
        // Spreads the symbols over segments 1 to 4 in order: of 8 symbols, numbers 0 and 1 go to
        // segment 1, and 6 and 7 to segment 4.
        unsigned seg = 1 + static_cast<unsigned>(i * 4 / (count ? count : 1));
        // With a name of at most 28 characters the line stays well within the 96-byte buffer.
        std::snprintf(line, sizeof line, " %04X:%08X       %s\n", seg, offset, SymbolName(g).c_str());
        o << line;
    }
    o << "\nProgram entry point at 0001:00000010\n";
    return WithCrLf(o.str());
}

// ok tells a file that cannot be opened from an empty one, since both give an empty string.
// Inserting an empty file's buffer marks only the output stream as failed, so ok stays true.
std::string ReadHost(const fs::path& p, bool& ok) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream data;
    ok = static_cast<bool>(in);
    if (!ok) return {};
    data << in.rdbuf();
    ok = !in.bad();
    return data.str();
}

// A program as it goes onto the media: the build's executable without its debugging
// information (objcopy --strip-all), which makes it a fraction of the size; the build's file
// as it is when objcopy is not there.
std::string ProgramImage(const fs::path& program, bool& ok) {
    // The unstripped bytes are read first and serve as the answer whenever a later step fails.
    std::string data = ReadHost(program, ok);
    if (!ok) return data;
    // The process id in the name keeps runs at the same time from writing each other's temporary
    // file.
    fs::path tmp = fs::temp_directory_path() / ("mkkit-strip-" + std::to_string(::getpid()) + "-" + program.filename().string());
    std::string in = program.string(), out = tmp.string();
    // The array points into in and out, so both strings must live until the program is spawned.
    // The null pointer ends the list.
    char* argv[] = {const_cast<char*>("objcopy"), const_cast<char*>("--strip-all"), in.data(), out.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    // pid is valid only once the spawn has succeeded, hence the order of the tests. An objcopy
    // ended by a signal counts as failed, just like one with a non-zero exit code.
    if (::posix_spawnp(&pid, "objcopy", nullptr, nullptr, argv, environ) == 0 && ::waitpid(pid, &status, 0) == pid &&
        WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        bool stripped = false;
        std::string small = ReadHost(tmp, stripped);
        // An empty result is not accepted, even after exit code 0.
        if (stripped && !small.empty()) data = std::move(small);
    }
    std::error_code ec;
    // The error_code form does not throw when objcopy never made the file.
    fs::remove(tmp, ec);
    return data;
}

// The help library of diskette 1 (BKINSTAL.HLP), compiled by the help manager's compiler
// from the kit's help source help/NAME.txt (kit/help/BKINSTAL.txt). A help library NAME.HLP
// made elsewhere and put beside the build's programs is taken instead, as it is. Without
// either the file is left out (the installer then runs without help).
bool HelpLibrary(std::string_view name, const ContentContext& ctx, Content& out, std::string& error) {
    std::string file = std::string(name) + ".HLP";
    if (!ctx.programDir.empty()) {
        bool ok = false;
        std::string data = ReadHost(fs::path(ctx.programDir) / file, ok);
        if (ok) {
            out.data = std::move(data);
            return true;
        }
    }
    std::string sourceName = "help/" + std::string(name) + ".txt";
    // A context without a kit is handled like a kit without this source.
    if (const std::string* source = ctx.kit ? ctx.kit->Find(sourceName) : nullptr) {
        std::string why;
        out.data = help::CompileLibrary(*source, &why, sourceName);
        if (out.data.empty()) {
            error = "the help library does not compile: " + why;
            return false;
        }
        return true;
    }
    // Answering true with missing set lets the caller tell an absent optional file from a source
    // that failed to compile.
    out.missing = true;
    return true;
}

bool WantArgs(std::span<const std::string> words, std::size_t n, std::string& error) {
    // words[0] is the kind itself, so a kind with 2 arguments needs 3 words. The list must not be
    // empty, because the message quotes that word.
    if (words.size() == n + 1) return true;
    error = "\"" + words[0] + "\" takes " + std::to_string(n) + " argument" + (n == 1 ? "" : "s");
    return false;
}

// A book of the kit ("book NAME budget BYTES"), compiled from its source books/NAME.txt and
// refused when it is larger than its budget.
bool Book(std::span<const std::string> words, const ContentContext& ctx, Content& out, std::string& error) {
    std::uint64_t budget = 0;
    // The count is tested first, so words[2] is not touched in a shorter list.
    if (words.size() != 4 || words[2] != "budget") {
        error = "\"book\" takes a name, \"budget\" and a byte count";
        return false;
    }
    auto v = ParseCount(words[3]);
    // The budget may not exceed the largest size the help library allows, and 0 would refuse every
    // book.
    if (!v || *v == 0 || *v > help::kMaxLibrary) {
        error = "bad budget \"" + words[3] + "\"";
        return false;
    }
    budget = *v;
    const std::string sourceName = "books/" + words[1] + ".txt";
    const std::string* source = ctx.kit ? ctx.kit->Find(sourceName) : nullptr;
    if (!source) {
        error = "the kit has no book source " + sourceName;
        return false;
    }
    return CompileBook(*source, sourceName, budget, out.data, error);
}

bool SizeArg(const std::string& word, std::uint64_t& size, std::string& error) {
    auto v = ParseCount(word);
    // The limit is 64 * 1048576 = 67108864. On failure size keeps its former value.
    if (!v || *v > (64u << 20)) {
        error = "bad size \"" + word + "\"";
        return false;
    }
    size = *v;
    return true;
}

bool HeaderArg(const std::string& word, NewHeader& h, std::string& error) {
    if (word == "lx") h = NewHeader::Linear32;
    else if (word == "ne") h = NewHeader::Segmented16;
    else {
        error = "header must be lx or ne, not \"" + word + "\"";
        return false;
    }
    return true;
}

// A data file: a signature, a title and filler up to `size`.
std::string Document(std::string_view magic, std::string_view name, std::string_view title, std::uint64_t size,
                     double randomShare) {
    std::string b(magic);
    b += '\x1A';
    b += '\x01';
    // The length field has 16 bits, so a title must stay below 65536 bytes for the field to match
    // it.
    Put16(b, static_cast<std::uint16_t>(title.size()));
    b += title;
    // size is a lower bound: a 6-byte signature and an 8-byte title make 18 bytes, so size 1000
    // adds 982 and size 10 adds none. The test also keeps the unsigned subtraction from wrapping.
    if (b.size() < size) b += FillerBytes(name, static_cast<std::size_t>(size - b.size()), randomShare);
    return b;
}

}  // namespace

// Replaces each %L in one pass, so a %L inside the level itself is not expanded again. With level
// 2.1, "V%L" becomes "V2.1"; any other % is kept.
std::string WithLevel(std::string_view text, std::string_view level) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 'L') {
            out += level;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Dropping each CR and writing one before each LF makes both line-ending styles come out alike,
// and a second pass changes nothing. "a\nb" becomes "a\r\nb\r\n": an unfinished last line is
// closed, while empty text stays empty.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    if (!out.empty() && out.back() != '\n') out += "\r\n";
    return out;
}

// Adds blocks of varying length until size is reached. The draws do not depend on size, so with
// the same seed and share a shorter result is the beginning of a longer one.
std::string FillerBytes(std::string_view seed, std::size_t size, double randomShare) {
    Generator g(seed);
    std::string b;
    b.reserve(size + 64);
    // The share is a chance for each block in thousandths, not an exact part of the bytes. With
    // 0.75, 750 of 1000 blocks are random on average, and a quarter of the other 250 are zeros.
    const std::uint32_t threshold = static_cast<std::uint32_t>(randomShare * 1000.0);
    while (b.size() < size) {
        if (g.Below(1000) < threshold) {
            // Code and compressed data: 256 bytes that do not compress.
            for (int i = 0; i < 32; ++i) {
                std::uint64_t v = g.Next();
                // Taking the bytes by shifts, lowest first, makes the result independent of the
                // host's byte order.
                for (int k = 0; k < 8; ++k) b += static_cast<char>((v >> (8 * k)) & 0xFF);
            }
        } else if (g.Below(4) == 0) {
            b.append(64 + g.Below(192), '\0');   // alignment and empty tables
        } else {
            // A run of a name table: length-prefixed names with ordinals.
            for (int i = 0; i < 8; ++i) {
                std::string n = SymbolName(g);
                // The length fits in one byte because a name has at most 28 characters.
                b += static_cast<char>(n.size());
                b += n;
                Put16(b, static_cast<std::uint16_t>(g.Below(900) + 1));
            }
        }
    }
    // The last block usually runs past the end and is cut here, possibly in the middle of a name.
    b.resize(size);
    return b;
}

bool MakeContent(std::span<const std::string> words, std::string_view name, const ContentContext& ctx,
                 Content& out, std::string& error) {
    // Clears what an earlier call left, because the branches set only the fields that concern
    // them.
    out = Content{};
    if (words.empty()) {
        error = "no kind of content given";
        return false;
    }
    const std::string& kind = words[0];
    std::uint64_t size = 0;
    if (kind == "text") {
        if (!WantArgs(words, 1, error)) return false;
        std::string path = ctx.folder + "/" + words[1];
        const std::string* t = ctx.kit ? ctx.kit->Find(path) : nullptr;
        if (!t) {
            error = "the kit has no file " + path;
            return false;
        }
        out.data = WithCrLf(*t);
        return true;
    }
    if (kind == "program") {
        if (!WantArgs(words, 1, error)) return false;
        bool ok = false;
        // Without a program directory ok stays false, and the file is reported as missing instead
        // of as an error.
        if (!ctx.programDir.empty()) out.data = ProgramImage(fs::path(ctx.programDir) / words[1], ok);
        out.executable = true;
        out.missing = !ok;
        if (!ok) out.data.clear();
        return true;
    }
    // The number of words separates the two forms of help: one argument names a library to find or
    // compile, two give a size and title for a made-up file. This test must come before the other,
    // which would refuse a single argument.
    if (kind == "help" && words.size() == 2) return HelpLibrary(words[1], ctx, out, error);
    if (kind == "module" || kind == "kernel") {
        ExeImage img;
        // The description is word 3 for a module, after header and size, but word 2 for a kernel,
        // whose header comes from the context.
        std::size_t textAt = 2;
        if (kind == "module") {
            if (!WantArgs(words, 3, error) || !HeaderArg(words[1], img.header, error)) return false;
            textAt = 3;
            if (!SizeArg(words[2], size, error)) return false;
        } else {
            if (!WantArgs(words, 2, error) || !SizeArg(words[1], size, error)) return false;
            img.header = ctx.kernelHeader;
            img.revision = ctx.level;
        }
        // The description and revision must be in place before the body offset is computed from
        // img.
        img.description = WithLevel(words[textAt], ctx.level);
        img.minSize = static_cast<std::size_t>(size);
        // The body: filler up to the size, behind headers, table and revision text.
        std::size_t bodyAt = ExecutableBodyOffset(img);
        // With a size of 4096 and an offset of 512, the body gets 3584 bytes. When the front part
        // already fills the size, the body stays empty and the subtraction cannot wrap.
        if (bodyAt < size)
            img.body = FillerBytes(std::string(name) + ctx.level, static_cast<std::size_t>(size - bodyAt), 0.7);
        return BuildExecutable(img, out.data, error);
    }
    if (kind == "loader") {
        if (!WantArgs(words, 1, error) || !SizeArg(words[1], size, error)) return false;
        std::string b = "VYRLDR";
        // The zero byte is added as a character, since appending it within a literal would stop at
        // the zero.
        b += '\0';
        b += "VYR boot loader " + ctx.level;
        b += '\0';
        // The level is part of the seed, so a new level changes the filler as well as the visible
        // text.
        if (b.size() < size) b += FillerBytes(std::string(name) + ctx.level, static_cast<std::size_t>(size - b.size()), 0.8);
        out.data = std::move(b);
        return true;
    }
    if (kind == "library" || kind == "data") {
        if (!WantArgs(words, 1, error) || !SizeArg(words[1], size, error)) return false;
        // The seed is the full name without the level, so this filler stays the same from level to
        // level; the title is only the last part of the path.
        out.data = Document(kind == "library" ? "BRVLIB" : "BRVDAT", name, BaseName(name),
                            size, kind == "library" ? 0.45 : 0.75);
        return true;
    }
    if (kind == "book") return Book(words, ctx, out, error);
    if (kind == "help") {
        if (!WantArgs(words, 2, error) || !SizeArg(words[1], size, error)) return false;
        out.data = Document("HVXHLP", name, words[2], size, 0.8);
        return true;
    }
    if (kind == "icon" || kind == "bitmap") {
        if (!WantArgs(words, 0, error)) return false;
        out.data = kind == "icon" ? Picture("VYRICO", name, 32, 32, true) : Picture("VYRBMP", name, 64, 64, false);
        return true;
    }
    if (kind == "symbols") {
        // Here the number counts symbols, not bytes, though it passes the same upper limit.
        if (!WantArgs(words, 1, error) || !SizeArg(words[1], size, error)) return false;
        out.data = SymbolMap(name, size);
        return true;
    }
    error = "unknown kind of content \"" + kind + "\"";
    return false;
}

}  // namespace mkkit
