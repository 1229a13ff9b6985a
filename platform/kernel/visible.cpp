// Control characters of host text made visible. The rule it keeps: what leaves here holds no
// byte a terminal or a log would act on.
#include "platform/kernel/visible.h"

#include <cstdio>

namespace krn {

namespace {

void AppendCode(std::string& out, unsigned code) {
    char shown[8];
    std::snprintf(shown, sizeof shown, "<%02X>", code);
    out += shown;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendCode(out, c);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // A C1 control in UTF-8: the second byte is its code.
            AppendCode(out, static_cast<unsigned char>(text[++i]));
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace krn
