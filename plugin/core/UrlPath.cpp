#include "core/UrlPath.h"

#include <string_view>

#include "vb/PercentEncode.h"
#include "vb/Strings.h"

namespace zephra {

std::string UrlEncodedPath(const std::string& page) {
    const std::string path = vb::Replace(page, "\\", "/");
    const std::size_t first = path.find_first_not_of('/');
    if (first == std::string::npos) return {};
    return vb::PercentEncoded(std::string_view(path).substr(first), "/");
}

}  // namespace zephra
