#pragma once
// A query string or a URL-encoded form body ("a=1&b=x+y&c") taken apart into its fields, each
// name and value decoded by one rule, so that every server's pages read a request alike.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vb/PercentDecode.h"

namespace vb {

// How a field's name and value are decoded: "+" a blank, upper-case hex digits, an odd escape
// still a character, none below a blank.
extern const PercentRules kFieldRules;

// A name or value decoded under kFieldRules.
std::string FieldDecoded(std::string_view text);

// One field as it came: its name, and its value when the field has "=".
struct RawField {
    std::string_view name;
    std::optional<std::string_view> value;
};

// Calls `each` for every field of `text` in order (empty pieces between "&" are none) while it
// answers true.
void ForEachField(std::string_view text, const std::function<bool(const RawField&)>& each);

// The fields of `text` in order, name and value decoded ("" for a field without "=").
std::vector<std::pair<std::string, std::string>> DecodedFields(std::string_view text);

}  // namespace vb
