/*
 * Checks is_own_address: the exact origin followed by nothing, a path, a query or a fragment is
 * own, while a longer host, a port, another host, an upper-case scheme or the origin nested inside
 * a blob address counts as remote.
 */
#include "host/origin.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(Origin, OnlyTheProgramsOwnAddressesAreLocal) {
  for (const char* own : {"brindlewick://localhost", "brindlewick://localhost/",
                          "brindlewick://localhost/index.html?x#y",
                          "brindlewick://localhost#top"}) {
    EXPECT_TRUE(is_own_address(own)) << own;
  }
  for (const char* remote :
       {"", "about:blank", "https://example.com/", "brindlewick://localhost.example.com/",
        "brindlewick://localhost:8080/", "brindlewick://other/", "BRINDLEWICK://localhost/",
        "data:text/html,<p>", "file:///etc/passwd", "blob:brindlewick://localhost/1"}) {
    EXPECT_FALSE(is_own_address(remote)) << remote;
  }
}

}  // namespace
}  // namespace bw
