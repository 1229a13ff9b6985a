// Fuzz target: the scenario parser takes any bytes without crashing or running over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/display/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    gx::detail::Scenario s;
    std::string error;
    gx::detail::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz", s, error);
    std::uint16_t v, f;
    char32_t c;
    gx::detail::ParseKeyName(std::string_view(reinterpret_cast<const char*>(data), size), v, c, f);
    return 0;
}
