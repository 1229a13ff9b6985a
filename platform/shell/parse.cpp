// Command line parsing.
#include "platform/shell/parse.h"

#include "platform/kernel/paths.h"
#include "platform/shell/internal.h"

namespace vyrsh {

namespace {

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

struct Token {
    std::string raw;     // as typed, quotes kept
    std::string value;   // quotes removed
};

bool IsNul(std::string_view name) {
    return krn::SameName(name, "nul") || krn::SameName(name, "nul:");
}

// A built-in command word may run straight into its first argument: "cd..", "cd\", "dir/a".
// Answers the length of the built-in name at the front of `word`, or 0.
std::size_t BuiltinPrefix(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        char c = word[i];
        if (c == '\\' || c == '/' || c == '.') {
            if (IsBuiltin(word.substr(0, i))) return i;
            return 0;
        }
    }
    return 0;
}

}  // namespace

bool IsBuiltin(std::string_view word) { return FindBuiltin(word) != nullptr; }

krn::Rc ParseCommandLine(std::string_view line, CommandLine& out) {
    out = CommandLine{};
    if (std::size_t nul = line.find('\0'); nul != std::string_view::npos) line = line.substr(0, nul);

    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = line.size();

    // Reads one word from i: up to a blank or a redirection character outside quotes.
    auto readWord = [&](Token& t) {
        bool quoted = false;
        while (i < n) {
            char c = line[i];
            if (!quoted && (Blank(c) || c == '>' || c == '<' || c == '|')) break;
            if (c == '"') quoted = !quoted;
            else t.value += c;
            t.raw += c;
            ++i;
        }
    };

    while (i < n) {
        char c = line[i];
        if (Blank(c)) {
            ++i;
            continue;
        }
        if (c == '|' || c == '<') return krn::err::InvalidParameter;
        if (c == '>') {
            Redirect kind = Redirect::Replace;
            ++i;
            if (i < n && line[i] == '>') {
                kind = Redirect::Append;
                ++i;
            }
            while (i < n && Blank(line[i])) ++i;
            Token t;
            readWord(t);
            if (t.value.empty()) return krn::err::InvalidParameter;
            out.redirect = IsNul(t.value) ? Redirect::Discard : kind;
            out.target = out.redirect == Redirect::Discard ? std::string() : t.value;
            continue;
        }
        Token t;
        readWord(t);
        tokens.push_back(std::move(t));
    }
    if (tokens.empty()) return krn::err::Ok;

    // The command word, split from an argument that runs into it.
    Token& first = tokens.front();
    if (!IsBuiltin(first.value) && first.raw == first.value) {
        if (std::size_t k = BuiltinPrefix(first.value)) {
            Token rest{first.raw.substr(k), first.value.substr(k)};
            first.raw.resize(k);
            first.value.resize(k);
            tokens.insert(tokens.begin() + 1, std::move(rest));
        }
    }
    out.verb = tokens.front().value;
    for (std::size_t k = 1; k < tokens.size(); ++k) {
        out.args.push_back(tokens[k].value);
        if (k > 1) out.argText += ' ';
        out.argText += tokens[k].raw;
    }
    return krn::err::Ok;
}

}  // namespace vyrsh
