#pragma once
// The page-request object that page code is given: the host web server's own request
// object, or the plug-in's own `request` when the plug-in's web server runs the page. Page
// code reaches either late-bound, by member name, so both answer these members:
//
//   ServerVariables(name) -> text   a server variable of the request; "REMOTE_ADDR" is the
//                                   address of the client that sent it, "http_user_agent"
//                                   (any case) its "User-Agent" header, "HTTP_" and another
//                                   header's name that header, "QUERY_STRING" the query as it
//                                   came; "" when absent
//   QueryString(name)     -> value  one decoded item of the query string; "" when absent
//   Form(name)            -> value  one decoded item of the posted form; "" when absent
//   QueryString, Form     -> items  without a name: the collection of script/PageRequestParts.h,
//                                   whose `item`(name) gives the same value, whose value is the
//                                   text as it came, with Count and For Each over its names
//
// Each keeps its own "PATH_INFO": the host's has "/" between names, the plug-in's "\". The
// plug-in's own `request` also answers QueryStringCol and FormCol with its collections of
// name/value pairs.

namespace zephra::page_request {

inline constexpr const char* kServerVariables = "ServerVariables";
inline constexpr const char* kQueryString = "QueryString";
inline constexpr const char* kForm = "Form";
inline constexpr const char* kItem = "item";
inline constexpr const char* kRemoteAddr = "REMOTE_ADDR";

}  // namespace zephra::page_request
