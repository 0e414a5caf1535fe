/*
 * Checks which addresses open_external hands to the system opener and what it answers when it does
 * not. An address is tested first, and one that is refused never reaches the opener. A refusal and
 * a failing opener both come back as the sentence the caller passed in.
 */
#include "platform/open_external.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"

namespace nilora {
namespace {

TEST(OpenExternal, OnlyTheProgramsOwnKindsOfAddressReachTheSystem) {
  struct Case {
    std::string address;
    bool opened;
  };
  // The refused rows vary an accepted one in a single point: a space, a user name, a capital
  // scheme, a host starting with a dash, a longer mail domain, a broken escape such as %zz, or a
  // mail field other than subject and body.
  const Case cases[] = {
      {"https://nilora.app/download", true},
      {"https://nilora.app:8443/releases/1.2.0?from=app#top", true},
      {"https://nilora.app", true},
      {"mailto:feedback@nilora.app?subject=Nilo%3A%20a%20problem&body=Hi%0D%0A---%0D%0ANilo%200.1.0", true},
      {"mailto:feedback@nilora.app", true},
      {"http://nilora.app/download", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https://-rf/", false},
      {"https://nilora.app/a b", false},
      {"https://nilora.app/\n", false},
      {"https://user@nilora.app/", false},
      {"HTTPS://nilora.app", false},
      {"mailto:someone@else.example", false},
      {"mailto:feedback@nilora.app.evil.example", false},
      {"mailto:feedback@nilora.app?subject=a b", false},
      {"mailto:feedback@nilora.app?subject=%zz", false},
      {"mailto:feedback@nilora.app?attach=/etc/passwd", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"https://nilora.app/" + std::string(5000, 'a'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // A new opener for each case, so its list holds at most this address.
    FakeOpener opener;
    auto r = open_external(opener, c.address, kBrowserFailure);
    EXPECT_EQ(r.has_value(), c.opened);
    if (!r) {
      EXPECT_EQ(r.error().message(), "Couldn't open your browser");
    }
    EXPECT_EQ(opener.opened().size(), c.opened ? 1u : 0u);
    if (c.opened) {
      EXPECT_EQ(opener.opened().front(), c.address);  // handed over unchanged
    }
  }
}

TEST(OpenExternal, EverySystemFailureAnswersTheCallersSentence) {
  FakeOpener opener;
  opener.set_failing(true);
  // This address passes the checks, so the error can only come from the opener.
  auto r = open_external(opener, "mailto:feedback@nilora.app?subject=x", kEmailFailure);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), AppError::Kind::Invalid);
  EXPECT_EQ(r.error().message(), "Couldn't open your email app");
}

}  // namespace
}  // namespace nilora
