// What clients' requests write into the host log and the server's debug log: a malformed
// request's line is cut short and written at a bounded rate however often it comes, and line
// ends sent in a body or a header are shown escaped rather than starting lines of their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "web/tests/ServerTestBed.h"

namespace zephra {
namespace {

using testing::ServerBed;
using namespace std::chrono_literals;

std::vector<std::string> Containing(const std::vector<std::string>& lines, const std::string& part) {
    std::vector<std::string> found;
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) found.push_back(line);
    return found;
}

TEST(RequestLog, AMalformedRequestWithALargeHeaderIsLoggedShortAndAtABoundedRate) {
    ServerBed s;
    const std::string request = "GET HTTP/1.0\r\nX-Pad: " + std::string(15000, 'p') + "\r\n\r\n";
    for (int i = 0; i < 40; ++i) s.Ask(request);
    std::vector<std::string> lines = Containing(s.bed.Log(), "ParsePage i=");
    // Five a minute, each naming the request's start and its length, not the whole of it.
    ASSERT_EQ(lines.size(), 5u);
    for (const std::string& line : lines) {
        EXPECT_LT(line.size(), 400u) << line.substr(0, 400);
        EXPECT_NE(line.find(",len=" + std::to_string(request.size()) + ", Data=GET HTTP/1.0\r\nX-Pad: ppp"),
                  std::string::npos)
            << line.substr(0, 400);
        EXPECT_TRUE(line.ends_with("... (" + std::to_string(request.size()) + " bytes)") ||
                    line.ends_with(" bytes); more within a minute are only counted"))
            << line.substr(line.size() - 100);
    }
    // The next minute's first tells how many were only counted.
    s.bed.loop.advance(60s);
    s.Ask(request);
    lines = Containing(s.bed.Log(), "ParsePage");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_NE(lines[5].find("35 more ParsePage lines of malformed requests were dropped unlogged"), std::string::npos)
        << lines[5];
}

TEST(RequestLog, LineEndsInABodyOrAHeaderCannotForgeDebugLines) {
    ServerBed s;
    s.bed.app.write("HTML/x.asp", "<% Response.Write \"ok\" %>");
    s.Ask("POST /x.asp HTTP/1.0\r\nContent-Length: 13\r\n\r\na=1\nFAKE LINE");
    s.Ask("GET /other.php HTTP/1.0\r\nUser-Agent: evil\rFORGED DEBUG LINE\r\n\r\n");
    const std::vector<std::string> lines = s.DebugLines();
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines) {
        EXPECT_FALSE(line.starts_with("FAKE LINE")) << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
    EXPECT_GE(s.DebugCount("a=1\\nFAKE LINE"), 1u);
    EXPECT_EQ(s.DebugCount("User Agent evil\\rFORGED DEBUG LINE"), 1u);
}

}  // namespace
}  // namespace zephra
