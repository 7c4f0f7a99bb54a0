#include "script/PageRequestParts.h"

#include <algorithm>
#include <memory>

#include "vb/CodePage.h"
#include "vb/Conversions.h"
#include "vb/Object.h"

namespace script {

namespace {

bool sameName(std::string_view a, std::string_view b) { return vb::equalsFolded(a, b); }

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return sameName(name, n); });
}

}  // namespace

std::string PageFieldValue(const PageFields& fields, std::string_view name) {
    for (const auto& field : fields)
        if (sameName(field.first, name)) return field.second;
    return {};
}

void PageItems::describe(automation::Members<PageItems>& m) {
    m.method<&PageItems::item>("item", 0);
    m.get<&PageItems::item>("item", 0);
    m.defaultMember("item");
    m.get<&PageItems::Count>("Count");
}

vb::Variant PageItems::item(const vb::Variant& name) const {
    if (name.isMissing()) return vb::Variant(text_);
    return vb::Variant(PageFieldValue(fields_, vb::CStr(name)));
}

std::unique_ptr<vb::Enumerator> PageItems::enumerate() {
    std::vector<vb::Variant> values;
    for (const std::string& name : names()) values.emplace_back(name);
    return vb::enumerateValues(std::move(values));
}

std::vector<std::string> PageItems::names() const {
    std::vector<std::string> names;
    for (const auto& field : fields_) {
        const std::string& key = field.first;
        if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return sameName(n, key); }))
            names.push_back(key);
    }
    return names;
}

vb::Variant PageItem(const PageFields& fields, const std::string& text, const vb::Variant& name) {
    if (name.isMissing()) return vb::Variant(vb::ObjectRef(std::make_shared<PageItems>(fields, text)));
    return vb::Variant(PageFieldValue(fields, vb::CStr(name)));
}

std::string PageServerVariable(const PageRequestFacts& r, std::string_view name) {
    if (isOneOf(name, {"REMOTE_ADDR", "REMOTE_HOST"})) return r.remoteAddress;
    if (isOneOf(name, {"PATH_INFO", "URL", "SCRIPT_NAME"})) return r.path;
    if (isOneOf(name, {"QUERY_STRING"})) return r.query;
    if (isOneOf(name, {"REQUEST_METHOD"})) return r.method;
    if (isOneOf(name, {"LOCAL_ADDR", "SERVER_NAME"})) return r.localAddress;
    if (isOneOf(name, {"SERVER_PORT"})) return r.localPort == 0 ? std::string() : std::to_string(r.localPort);
    if (name.size() > 5 && sameName(name.substr(0, 5), "HTTP_")) {
        for (const auto& [field, value] : r.headers) {
            std::string asVariable = field;
            std::replace(asVariable.begin(), asVariable.end(), '-', '_');
            if (sameName(asVariable, name.substr(5))) return value;
        }
    }
    return {};
}

}  // namespace script
