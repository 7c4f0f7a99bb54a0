#pragma once
// What a page reads of its request, alike on both servers: the query's and the form's fields as
// the page's `Request.QueryString` and `Request.Form` give them, and the server variables a
// server takes from the request itself. Each server decodes the fields by its own rule and keeps
// its own object; these give the page-facing answers.
//
//   With a name, QueryString and Form give the name's first value ("" when absent); without one, an
//   "IRequestDictionary" whose item(name) (its default member) gives the same, whose value without
//   a name is the text as it came, and whose Count and For Each reach each name once, in order.
//   Names compare without regard to case.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/Class.h"
#include "vb/Variant.h"

namespace script {

// Names and decoded values, in the order they came; a name may come more than once.
using PageFields = std::vector<std::pair<std::string, std::string>>;

// The first value of `name`; "" when there is none.
std::string PageFieldValue(const PageFields& fields, std::string_view name);

class PageItems : public automation::Dispatch<PageItems> {
public:
    static constexpr std::string_view className = "IRequestDictionary";
    static void describe(automation::Members<PageItems>& m);

    PageItems(PageFields fields, std::string text) : fields_(std::move(fields)), text_(std::move(text)) {}
    vb::Variant item(const vb::Variant& name) const;
    int32_t Count() const { return static_cast<int32_t>(names().size()); }
    std::unique_ptr<vb::Enumerator> enumerate() override;

private:
    std::vector<std::string> names() const;

    PageFields fields_;
    std::string text_;
};

// What QueryString or Form answers a page for `name`: the collection when it is missing, else the
// name's first value.
vb::Variant PageItem(const PageFields& fields, const std::string& text, const vb::Variant& name);

// The request as the server variables tell it.
struct PageRequestFacts {
    std::string remoteAddress;
    std::string path;    // the decoded path, "/" between names
    std::string query;   // the query as it came, without "?"
    std::string method;  // as the client sent it
    std::string localAddress;
    uint16_t localPort = 0;  // 0: not known
    PageFields headers;      // the header fields, as they came
};

// "REMOTE_ADDR" and "REMOTE_HOST", "PATH_INFO", "URL" and "SCRIPT_NAME", "QUERY_STRING",
// "REQUEST_METHOD", "LOCAL_ADDR" and "SERVER_NAME", "SERVER_PORT", and "HTTP_" with a header's name
// ("-" as "_"), in any case; "" for any other name or what is not known.
std::string PageServerVariable(const PageRequestFacts& request, std::string_view name);

}  // namespace script
