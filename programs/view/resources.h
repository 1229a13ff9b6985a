// The viewer's resources: its menu, keys, search dialog and help table.
#pragma once
#include <cstdint>

#include "platform/window/resources.h"

namespace view {

// The resources, registered as the program's own when the viewer starts.
const gx::ResourceModule& ViewerResources();

inline constexpr std::uint32_t kFrameId = 1;        // the frame, its menu and its keys
inline constexpr std::uint32_t kHelpTable = 1000;
inline constexpr std::uint32_t kSearchDialog = 300;
inline constexpr std::uint32_t kKeysPanel = 150;    // the help library's panel of keys

namespace cmd {
enum : std::uint16_t {
    File = 100,
    Search = 110,
    Exit = 130,
    Go = 135,
    Contents = 140,
    Back = 150,
    Forward = 160,
    SwitchPane = 170,
    Help = 200,
    GeneralHelp = 210,
    UsingHelp = 220,
    KeysHelp = 230,
    HelpIndex = 240,
};
}  // namespace cmd

// Windows and controls.
inline constexpr std::uint16_t kContentsPane = 10;
inline constexpr std::uint16_t kTopicPane = 20;
inline constexpr std::uint16_t kSearchEntry = 310;
inline constexpr std::uint16_t kSearchButton = 320;
inline constexpr std::uint16_t kCancelButton = 330;

}  // namespace view
