// The kit's own message file, compiled once from the built-in source.
#include "platform/msgfile/msgfile.h"

namespace krn::msg {

const std::string& SystemMessageFile() {
    static const std::string compiled = [] {
        std::string out, error;
        // The source is product data checked by the tests; a faulty one yields no file.
        if (!Compile(SystemSource(), out, error)) out.clear();
        return out;
    }();
    return compiled;
}

}  // namespace krn::msg
