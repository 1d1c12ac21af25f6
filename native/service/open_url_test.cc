/*
 * Tests open_url with a RecordingOpener, whose opened list shows what was handed on and whose
 * failure text makes the launch fail.
 */
#include "service/open_url.h"

#include <gtest/gtest.h>

#include "testing/service_fixture.h"

namespace bw::testing {
namespace {

TEST(OpenUrl, HandsLinksOnByteForByte) {
  // The last address, with spaces inside and at the end, is still passed on unchanged.
  for (std::string url : {"mailto:a@b.example?subject=Invoice%20INV-0001&body=Hi%0A",
                          "https://wa.me/?text=Total%3A%20%2410.00", "tel:+15550100",
                          "http://example.org/ x "}) {
    RecordingOpener opener;
    auto answer = open_url(opener, url);
    ASSERT_TRUE(answer.ok());
    EXPECT_EQ(*answer, "null");
    EXPECT_EQ(opener.opened, std::vector<std::string>{url});
  }
}

TEST(OpenUrl, RefusesTextOutsideTheOpenerScopeWithoutLaunching) {
  // Refusals include a leading space, an uppercase scheme and mailto without its colon; each
  // returns the error text and launches nothing.
  for (std::string url : {"", " https://example.org", "HTTPS://example.org", "file:///etc/passwd",
                          "/usr/bin/xterm", "javascript:alert(1)", "mailto", "ftp://x"}) {
    RecordingOpener opener;
    auto answer = open_url(opener, url);
    ASSERT_FALSE(answer.ok());
    EXPECT_EQ(answer.error_text(), "Not allowed to open url " + url);
    EXPECT_TRUE(opener.opened.empty()) << url;
  }
}

TEST(OpenUrl, ALaunchFailureIsTheSystemsText) {
  RecordingOpener opener;
  opener.failure = "Operation not supported";
  auto answer = open_url(opener, "mailto:x@y");
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error_text(), "Operation not supported");
}

}  // namespace
}  // namespace bw::testing
