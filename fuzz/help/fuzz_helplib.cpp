// Fuzz target: any bytes as a compiled help library, and as a library source.
//
// A library that reads must write back to the same bytes and lay out at any width, every link
// placed inside its line; a source that parses must compile to a library that reads back to
// the same panels, and each of its links must lead to one of them.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/help/layout.h"
#include "platform/help/library.h"
#include "platform/help/links.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    help::Library lib;
    std::string error;
    if (help::ReadLibrary(bytes, lib, error)) {
        if (help::WriteLibrary(lib) != bytes) std::abort();
        for (const help::Panel& p : lib.panels)
            for (int width : {1, 7, 60}) {
                const help::LaidOutPanel laid = help::LayoutPanel(p.text, width);
                for (const help::LaidOutLine& line : laid.lines) {
                    const std::size_t chars = help::TextChars(line.text);
                    if (chars > static_cast<std::size_t>(width < 4 ? 4 : width)) std::abort();
                    for (const help::LinkSpan& s : line.links)
                        if (s.column < 0 || s.chars < 1 || static_cast<std::size_t>(s.column + s.chars) > chars ||
                            s.link >= laid.links.size())
                            std::abort();
                }
            }
    }

    help::Library parsed;
    if (help::ParseLibrarySource(bytes, parsed, error)) {
        std::string compiled = help::CompileLibrary(bytes);
        help::Library back;
        if (compiled.empty() || !help::ReadLibrary(compiled, back, error)) std::abort();
        if (back.panels.size() != parsed.panels.size()) std::abort();
        for (std::size_t i = 0; i < back.panels.size(); ++i)
            if (back.panels[i].number != parsed.panels[i].number || back.panels[i].text != parsed.panels[i].text ||
                back.panels[i].title != parsed.panels[i].title)
                std::abort();
        std::vector<help::TextRun> runs;
        for (const help::Panel& p : parsed.panels)
            for (std::size_t from = 0; from <= p.text.size();) {
                std::size_t end = p.text.find('\n', from);
                if (end == std::string_view::npos) end = p.text.size();
                if (!help::SplitLinks(std::string_view(p.text).substr(from, end - from), runs)) std::abort();
                for (const help::TextRun& r : runs)
                    if (r.link && !parsed.Find(r.link)) std::abort();
                from = end + 1;
            }
    }
    return 0;
}
