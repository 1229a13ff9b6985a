// Packed files from outside (diskettes, downloads): every reading path must refuse or accept
// without crashing, overrunning or taking unbounded memory, and what it accepts must be sound.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "tools/pack/pack.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    std::vector<pack::MemberInfo> infos;
    pack::Rc listed = pack::List(bytes, infos);

    std::vector<pack::Member> members;
    pack::Rc unpacked = pack::Unpack(bytes, members, 64u << 20);

    // The streaming reader, fed in odd pieces, with the quick scan first as the utility does.
    std::size_t at = 0;
    auto source = [&](std::uint8_t* p, std::size_t want, std::size_t& got) -> pack::Rc {
        got = std::min({want, std::size_t{4093}, size - at});
        if (got) std::memcpy(p, data + at, got);
        at += got;
        return 0;
    };
    pack::Reader scan(source);
    pack::Rc scanned = scan.Open();
    for (std::uint32_t i = 0; scanned == 0 && i < scan.Count(); ++i) {
        pack::MemberInfo m;
        scanned = scan.Next(m);
        if (scanned == 0 && !pack::ValidMemberName(m.name)) std::abort();
        if (scanned == 0) scanned = scan.SkipUnchecked();
    }
    if (scanned == 0) scanned = scan.Finish();

    // What unpacks whole also lists and scans, and packs again to the same members.
    if (unpacked == 0) {
        if (listed != 0 || scanned != 0 || infos.size() != members.size()) std::abort();
        std::string again;
        if (pack::Pack(members, again, 1) != 0) std::abort();
        std::vector<pack::Member> back;
        if (pack::Unpack(again, back, 64u << 20) != 0 || back.size() != members.size()) std::abort();
        for (std::size_t i = 0; i < back.size(); ++i)
            if (back[i].name != members[i].name || back[i].data != members[i].data ||
                back[i].attributes != members[i].attributes)
                std::abort();
    }
    return 0;
}
