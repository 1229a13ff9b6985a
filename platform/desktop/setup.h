// Setup strings: "KEY=value;" items, parsed and kept in order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qz {

struct SetupItem {
    std::string key;
    std::string value;
};

// Splits a setup string into items. Items are separated by ";" (the last ";" may be left out)
// and empty items are skipped; blanks around a key are dropped, values are kept as they stand.
// A key is letters, digits and "_". A repeated key keeps its first place and takes the last
// value. Answers false with `error` set for an item without "=", a bad key or a control
// character.
bool ParseSetup(std::string_view setup, std::vector<SetupItem>& items, std::string& error);

// "KEY=value;" for every item, in order.
std::string FormatSetup(const std::vector<SetupItem>& items);

// Applies `changes` to `items`: a key already there takes the new value in its place, a new
// key is appended.
void MergeSetup(std::vector<SetupItem>& items, const std::vector<SetupItem>& changes);

// The item with this key (without regard to case), or nullptr.
const SetupItem* FindSetupItem(const std::vector<SetupItem>& items, std::string_view key);

// Whether text is a well-formed object id: "<", at least one character, ">", at most
// 127 characters, no control characters and no further angle brackets.
bool IsValidObjectId(std::string_view id);

}  // namespace qz
