// The numbers of the file interface: handles, attribute bits, open flags, open modes and
// actions (files.h holds the calls that take them).
#pragma once
#include <cstdint>

namespace krn {

using HFile = std::int32_t;
inline constexpr HFile kStdIn = 0, kStdOut = 1, kStdErr = 2;
inline constexpr HFile kNoFile = -1;

// Attribute bits.
namespace attr {
inline constexpr std::uint32_t Normal = 0x00;
inline constexpr std::uint32_t ReadOnly = 0x01;
inline constexpr std::uint32_t Hidden = 0x02;
inline constexpr std::uint32_t System = 0x04;
inline constexpr std::uint32_t Directory = 0x10;
inline constexpr std::uint32_t Archive = 0x20;
}  // namespace attr

// Open flags: what to do when the file exists (one of the first group) and when it does not
// (one of the second), or-ed together.
namespace open {
inline constexpr std::uint32_t FailIfExists = 0x0000;
inline constexpr std::uint32_t OpenIfExists = 0x0100;
inline constexpr std::uint32_t ReplaceIfExists = 0x0200;   // truncate
inline constexpr std::uint32_t kIfExistsMask = 0x0F00;
inline constexpr std::uint32_t FailIfNew = 0x0000;
inline constexpr std::uint32_t CreateIfNew = 0x0001;
inline constexpr std::uint32_t kIfNewMask = 0x000F;
}  // namespace open

// Open mode: one access, one sharing mode (none given: deny none), and the direct volume open.
namespace mode {
inline constexpr std::uint32_t ReadOnly = 0x0000;
inline constexpr std::uint32_t WriteOnly = 0x0002;
inline constexpr std::uint32_t ReadWrite = 0x0003;
inline constexpr std::uint32_t kAccessMask = 0x000F;
inline constexpr std::uint32_t DenyNone = 0x0100;
inline constexpr std::uint32_t DenyWrite = 0x0200;
inline constexpr std::uint32_t DenyRead = 0x0400;
inline constexpr std::uint32_t DenyReadWrite = 0x0600;
inline constexpr std::uint32_t kShareMask = 0x0F00;
inline constexpr std::uint32_t Volume = 0x10000;   // open the drive "X:" itself, to test readiness
}  // namespace mode

// Action taken by Open.
namespace action {
inline constexpr std::uint32_t Created = 1;
inline constexpr std::uint32_t Existed = 2;
inline constexpr std::uint32_t Replaced = 3;
}  // namespace action

// Replace an existing target: CopyFile (copy::), Move and PlaceUnnamed (move::).
namespace copy {
inline constexpr std::uint32_t Replace = 0x1;
}
namespace move {
inline constexpr std::uint32_t Replace = 0x1;
}

}  // namespace krn
