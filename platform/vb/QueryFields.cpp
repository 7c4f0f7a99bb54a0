#include "vb/QueryFields.h"

namespace vb {

const PercentRules kFieldRules{true, true, PercentRules::BadEscape::Compute, 32, false};

std::string FieldDecoded(std::string_view text) { return PercentDecoded(text, kFieldRules).value_or(std::string()); }

void ForEachField(std::string_view text, const std::function<bool(const RawField&)>& each) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t amp = text.find('&', from);
        if (amp == std::string_view::npos) amp = text.size();
        const std::string_view piece = text.substr(from, amp - from);
        from = amp + 1;
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        RawField field{piece.substr(0, eq), std::nullopt};
        if (eq != std::string_view::npos) field.value = piece.substr(eq + 1);
        if (!each(field)) return;
    }
}

std::vector<std::pair<std::string, std::string>> DecodedFields(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> fields;
    ForEachField(text, [&](const RawField& field) {
        fields.emplace_back(FieldDecoded(field.name), field.value ? FieldDecoded(*field.value) : std::string());
        return true;
    });
    return fields;
}

}  // namespace vb
