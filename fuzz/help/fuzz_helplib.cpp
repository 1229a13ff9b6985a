// Fuzz target: any bytes as a compiled help library, and as a library source.
//
// A library that reads must write back to the same bytes and lay out at any width; a source
// that parses must compile to a library that reads back to the same panels.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/help/layout.h"
#include "platform/help/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    help::Library lib;
    std::string error;
    if (help::ReadLibrary(bytes, lib, error)) {
        if (help::WriteLibrary(lib) != bytes) std::abort();
        for (const help::Panel& p : lib.panels)
            for (int width : {1, 7, 60})
                for (const std::string& line : help::LayoutPanelText(p.text, width))
                    if (help::TextChars(line) > static_cast<std::size_t>(width < 4 ? 4 : width)) std::abort();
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
    }
    return 0;
}
