// The HTTP library comes with the first web request: a run that makes none never maps it.
#include <gtest/gtest.h>

#include "tests/web/web_support.h"
#include "web/twitter_oauth.h"

namespace {

bool HttpLibraryMapped() { return webtest::ReadFile("/proc/self/maps").find("libcurl.so") != std::string::npos; }

TEST(HttpLibrary, ComesWithTheFirstRequest) {
  webtest::ServiceFake fake;
  webtest::UseFake(fake);
  EXPECT_FALSE(HttpLibraryMapped()) << "before any request";
  TwitterOAuth::RequestToken();
  EXPECT_EQ(TwitterOAuth::gOAuth_Request_Token, "req-0") << "the request did not go through";
  EXPECT_TRUE(HttpLibraryMapped());
}

}  // namespace
