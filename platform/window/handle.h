// Handles: small typed numbers that name objects of a service (windows, queues, desktop
// objects). Each kind is its own type, so one kind cannot be passed where another is expected.
// A default-constructed handle is the null handle and tests false.
#pragma once
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace gx {

template <class Tag>
struct Handle {
    std::uint32_t value = 0;   // 0 = the null handle

    constexpr Handle() = default;
    constexpr explicit Handle(std::uint32_t v) : value(v) {}
    constexpr explicit operator bool() const { return value != 0; }
    friend constexpr auto operator<=>(Handle, Handle) = default;
};

}  // namespace gx

template <class Tag>
struct std::hash<gx::Handle<Tag>> {
    std::size_t operator()(gx::Handle<Tag> h) const noexcept { return std::hash<std::uint32_t>{}(h.value); }
};
