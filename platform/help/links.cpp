// Links in panel text: splitting a line into plain runs and links.
#include "platform/help/links.h"

#include <charconv>

#include "platform/help/library.h"

namespace help {

namespace {

constexpr std::string_view kOpen = "[[";
constexpr std::string_view kClose = "]]";

// Reads the link that starts at `at` (at "[["); answers its end (past "]]") or npos with
// `why` set.
std::size_t ReadLink(std::string_view line, std::size_t at, TextRun& run, std::string& why) {
    const std::size_t close = line.find(kClose, at + kOpen.size());
    const std::size_t reopen = line.find(kOpen, at + kOpen.size());
    if (close == std::string_view::npos || (reopen != std::string_view::npos && reopen < close)) {
        why = "a link \"[[\" without its \"]]\"";
        return std::string_view::npos;
    }
    std::string_view inside = line.substr(at + kOpen.size(), close - at - kOpen.size());
    const std::size_t bar = inside.find('|');
    if (bar == std::string_view::npos) {
        why = "a link without \"|\" between its panel number and its text";
        return std::string_view::npos;
    }
    std::string_view number = inside.substr(0, bar);
    std::string_view shown = inside.substr(bar + 1);
    std::uint32_t n = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), n);
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || n < 1 ||
        n > kMaxPanelNumber) {
        why = "a link to \"" + std::string(number) + "\", which is not a panel number (1 to " +
              std::to_string(kMaxPanelNumber) + ")";
        return std::string_view::npos;
    }
    if (shown.find_first_not_of(' ') == std::string_view::npos) {
        why = "a link to panel " + std::to_string(n) + " without text to show";
        return std::string_view::npos;
    }
    if (shown.find('|') != std::string_view::npos) {
        why = "a link to panel " + std::to_string(n) + " with a second \"|\"";
        return std::string_view::npos;
    }
    run.text = shown;
    run.link = n;
    return close + kClose.size();
}

}  // namespace

bool SplitLinks(std::string_view line, std::vector<TextRun>& runs, std::string* error) {
    runs.clear();
    bool ok = true;
    std::size_t plainFrom = 0, pos = 0;
    auto flushPlain = [&](std::size_t to) {
        if (to > plainFrom) runs.push_back(TextRun{line.substr(plainFrom, to - plainFrom), 0});
    };
    while ((pos = line.find(kOpen, pos)) != std::string_view::npos) {
        TextRun link;
        std::string why;
        const std::size_t end = ReadLink(line, pos, link, why);
        if (end == std::string_view::npos) {
            if (ok && error) *error = why;
            ok = false;
            pos += kOpen.size();   // the brackets stay plain text
            continue;
        }
        flushPlain(pos);
        runs.push_back(link);
        plainFrom = pos = end;
    }
    flushPlain(line.size());
    return ok;
}

std::string ShownText(std::string_view line) {
    std::vector<TextRun> runs;
    SplitLinks(line, runs);
    std::string out;
    for (const TextRun& r : runs) out += r.text;
    return out;
}

}  // namespace help
