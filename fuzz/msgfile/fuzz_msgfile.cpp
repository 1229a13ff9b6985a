// Message files and message sources: the binary reader must refuse damaged files cleanly, and
// the compiler must either refuse a source or produce a file the reader takes back whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/msgfile/msgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string_view iv[] = {"ONE", "", "THREE%1"};

    krn::msg::MessageFile f;
    if (krn::msg::Parse(bytes, f) == 0)
        for (const auto& m : f.messages) (void)krn::msg::Format(f.component, m, iv);

    std::string out, error;
    if (krn::msg::Compile(bytes, out, error)) {
        krn::msg::MessageFile back;
        if (krn::msg::Parse(out, back) != 0) std::abort();
        for (std::size_t i = 1; i < back.messages.size(); ++i)
            if (back.messages[i - 1].number >= back.messages[i].number) std::abort();
        for (const auto& m : back.messages)
            if (back.Find(m.number) != &m) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
