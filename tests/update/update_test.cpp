/*
 * Pins down the rules of the update check and the feedback mail, from the single steps up to the
 * commands. Tables of cases cover version parsing, reading the feed's JSON, choosing a download
 * address and judging an answer; each of these steps is called directly, without an app. The
 * command tests then run the same logic through TestApp, with a scripted FakeHttpsGet in place of
 * the network and a fake opener that records addresses. Replies are pushed before the check that
 * uses them.
 */
#include <gtest/gtest.h>

#include "lib/build_config.h"
#include "platform/open_external.h"
#include "scheduler/scheduler.h"
#include "support/fake_https_get.h"
#include "support/test_app.h"
#include "update/feedback.h"
#include "update/update.h"

namespace nilora {
namespace {

using Kind = UpdateAnswer::Kind;
// Has no trailing slash, so a case can append a path, or characters that turn it into a different
// host.
const std::string kOrigin = "https://updates.example";

// Space around the text is trimmed, including the non-ASCII U+00A0 and U+2003, but space inside it
// is refused. Leading zeros are dropped, so 01.002.000003 reads as 1.2.3. A part may reach 999999,
// while 1000000 is refused. The "+2" case matters because common integer parsers accept a sign.
TEST(ParseVersion, ReadsThreePartsOfDigitsOnly) {
  struct Case {
    std::string text;
    std::optional<Version> want;
  } cases[] = {
      {"0.1.0", Version{0, 1, 0}},
      {"  0.2.0 \n", Version{0, 2, 0}},
      {"\u00a00.2.0\u2003", Version{0, 2, 0}},
      {"01.002.000003", Version{1, 2, 3}},
      {"999999.0.1", Version{999999, 0, 1}},
      {"1.0", std::nullopt},
      {"1.0.0.0", std::nullopt},
      {"v1.0.0", std::nullopt},
      {"1.0.0-beta", std::nullopt},
      {"1..0", std::nullopt},
      {".1.0", std::nullopt},
      {"1.0.", std::nullopt},
      {"1000000.0.0", std::nullopt},
      {"1.+2.3", std::nullopt},
      {"1. 2.3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_version(c.text), c.want) << "'" << c.text << "'";
}

// Unknown fields such as notes are ignored, and a null download counts the same as an absent one.
// A download of another type spoils the whole answer, as does anything but whitespace after the
// object, even a second object. The \xff case is valid JSON in shape but not valid UTF-8.
TEST(ReadRaw, AcceptsOnlyOneWellFormedObject) {
  struct Case {
    std::string body;
    bool ok;
    std::optional<std::string> download;
  } cases[] = {
      {R"({"version":"1.2.3"})", true, std::nullopt},
      {R"({"version":"1.2.3","download":null,"notes":[1]})", true, std::nullopt},
      {R"({"version":"1.2.3","download":"https://x"})", true, "https://x"},
      {"  {\"version\":\"1.2.3\"}\n", true, std::nullopt},
      {R"({"version":"1.2.3"} x)", false, {}},
      {R"({"version":"1.2.3"}{})", false, {}},
      {R"({"download":"https://x"})", false, {}},
      {R"({"version":1})", false, {}},
      {R"({"version":"1.2.3","download":5})", false, {}},
      {R"(["1.2.3"])", false, {}},
      {"{\"version\":\"1.2.3\",\"n\":\"\xff\"}", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    auto r = read_raw(c.body);
    EXPECT_EQ(r.has_value(), c.ok) << c.body;
    // The download is looked at only when a value is both present and expected; a mismatch between
    // the two has already been reported above.
    if (r && c.ok) {
      EXPECT_EQ(r->download, c.download) << c.body;
    }
  }
}

// An address that fails the rules is replaced by the fallback page rather than reported as an
// error. The cases ending in "x" and ".evil.test/x" begin with the whole origin yet name another
// host, so comparing prefixes alone would let them through. Plain http, inner spaces and non-ASCII
// bytes also lead to the fallback.
TEST(DownloadAddress, StaysOnTheUpdateSite) {
  const std::string fallback = kOrigin + "/download";
  // The longest address accepted: the origin has 23 characters, the slash makes 24, and 176
  // letters fill it up to 200. One more letter gives 201 and the fallback.
  const std::string at200 = kOrigin + "/" + std::string(200 - kOrigin.size() - 1, 'a');
  struct Case {
    std::optional<std::string> download;
    std::string want;
  } cases[] = {
      {std::nullopt, fallback},
      {kOrigin, kOrigin},
      {kOrigin + "/get/1.2.3", kOrigin + "/get/1.2.3"},
      {"  " + kOrigin + "/x  ", kOrigin + "/x"},
      {kOrigin + "x", fallback},
      {kOrigin + ".evil.test/x", fallback},
      {"http://updates.example/x", fallback},
      {"https://other.example/x", fallback},
      {kOrigin + "/a b", fallback},
      {kOrigin + "/\xc3\xa9", fallback},
      {at200, at200},
      {at200 + "a", fallback},
      {"", fallback},
  };
  ASSERT_EQ(at200.size(), 200u);
  for (const auto& c : cases) EXPECT_EQ(download_address(kOrigin, c.download), c.want) << c.download.value_or("none");
}

// Only a strictly higher version is newer; an equal or lower one is current. A fetch error and an
// unreadable body both end as failed, and version and download stay empty unless the answer is
// newer. The version is reported trimmed, so " 0.2.0 " becomes "0.2.0".
TEST(JudgeFeed, ComparesWithTheRunningVersion) {
  struct Case {
    Result<std::string> body;
    Kind kind;
    std::string version, download;
  } cases[] = {
      {R"({"version":" 0.2.0 "})", Kind::Newer, "0.2.0", kOrigin + "/download"},
      {R"({"version":"0.1.1","download":"https://updates.example/d/0.1.1"})", Kind::Newer, "0.1.1",
       kOrigin + "/d/0.1.1"},
      {R"({"version":"0.1.0"})", Kind::Current, "", ""},
      {R"({"version":"0.0.9"})", Kind::Current, "", ""},
      {R"({"version":"1.0"})", Kind::Failed, "", ""},
      {R"({"version":"1.0.0"} trailing)", Kind::Failed, "", ""},
      {fail(AppError::io("status 404")), Kind::Failed, "", ""},
  };
  for (const auto& c : cases) {
    const auto a = judge_feed(kOrigin, "0.1.0", c.body);
    EXPECT_EQ(a.kind, c.kind) << (c.body ? *c.body : "error");
    EXPECT_EQ(a.version, c.version);
    EXPECT_EQ(a.download, c.download);
  }
  // A running version that cannot be parsed leaves nothing to compare with, so even 9.9.9 is
  // judged failed, not newer.
  EXPECT_EQ(judge_feed(kOrigin, "not a version", std::string(R"({"version":"9.9.9"})")).kind, Kind::Failed);
}

// The downloads "a", "b" and "c" show which answer was kept. Failed and current answers neither
// fill the memory nor clear it.
TEST(RememberNewerVersion, KeepsTheHigherAndIgnoresTheRest) {
  UpdateMemory m;
  remember_newer_version(m, {Kind::Current, "", ""});
  EXPECT_FALSE(m.latest);
  remember_newer_version(m, {Kind::Newer, "0.3.0", "a"});
  remember_newer_version(m, {Kind::Failed, "", ""});
  remember_newer_version(m, {Kind::Current, "", ""});
  ASSERT_TRUE(m.latest);
  EXPECT_EQ(m.latest->version, "0.3.0");
  // A slower check that saw an older feed does not take the newer one back.
  remember_newer_version(m, {Kind::Newer, "0.2.0", "b"});
  EXPECT_EQ(m.latest->download, "a");
  remember_newer_version(m, {Kind::Newer, "0.3.1", "c"});
  EXPECT_EQ(m.latest->download, "c");
}

// Encoding works on bytes, so the two UTF-8 bytes of one accented letter become %C3%A9, and a
// space becomes %20, not a plus sign. In the link, the message is followed by an empty line, a
// line of three dashes and a line with the version, all separated by CRLF.
TEST(FeedbackLink, EncodesEveryByteButTheUnreserved) {
  EXPECT_EQ(mailto_encode("a-._~Z9 +&\r\n\xc3\xa9"), "a-._~Z9%20%2B%26%0D%0A%C3%A9");
  const auto link = feedback_link(FeedbackKind::Idea, "a b", "0.1.0");
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, "mailto:" + std::string(kFeedbackAddress) +
                       "?subject=Nilo%3A%20a%20feature%20idea&body=a%20b%0D%0A%0D%0A---%0D%0ANilo%200.1.0");
  EXPECT_TRUE(is_openable_address(*link));
}

// The message is trimmed before it is measured, so 1000 letters with space around them still fit
// while 1001 do not. The encoded size counts too: each accented letter takes six bytes as %C3%A9,
// so 700 of them need 4200 bytes and are refused, while 300 need 1800 and pass.
TEST(FeedbackLink, LimitsAndLineEnds) {
  auto text = [](size_t n, std::string_view unit) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += unit;
    return s;
  };
  struct Case {
    std::string message;
    std::string error;  // empty: a link
  } cases[] = {
      {" \n\t\r\n ", std::string(kWriteSomething)},
      {"", std::string(kWriteSomething)},
      {text(1000, "a"), ""},
      {"  " + text(1000, "a") + "\n", ""},
      {text(1001, "a"), std::string(kTooLongForLink)},
      {text(700, "\xc3\xa9"), std::string(kTooLongForLink)},
      {text(300, "\xc3\xa9"), ""},
  };
  for (const auto& c : cases) {
    auto link = feedback_link(FeedbackKind::Problem, c.message, "0.1.0");
    EXPECT_EQ(link ? std::string() : link.error().message(), c.error) << c.message.size();
    if (link) {
      EXPECT_LE(link->size(), kMaxMailLinkBytes);
    }
  }
  // CRLF and a bare LF produce the same link, but a lone CR is not taken for a line end: it stays
  // a single %0D.
  EXPECT_EQ(feedback_link(FeedbackKind::Other, "one\r\ntwo", "1.0.0"), feedback_link(FeedbackKind::Other, "one\ntwo", "1.0.0"));
  const auto lone = feedback_link(FeedbackKind::Other, "one\rtwo", "1.0.0");
  ASSERT_TRUE(lone);
  EXPECT_NE(lone->find("one%0Dtwo"), std::string::npos);
  EXPECT_NE(lone->find("subject=Nilo%3A%20feedback"), std::string::npos);
  EXPECT_NE(feedback_link(FeedbackKind::Problem, "x", "1.0.0")->find("subject=Nilo%3A%20a%20problem"), std::string::npos);
}

class UpdateCommands : public ::testing::Test {
 protected:
  TestApp app;
  // Shared with the feed installed in SetUp, so replies pushed later in a test reach that feed.
  std::shared_ptr<FakeHttpsGet> net = std::make_shared<FakeHttpsGet>();
  void SetUp() override { set_update_feed(app.state(), std::make_shared<HttpsUpdateFeed>(net, kOrigin)); }
  nlohmann::json check() {
    auto r = app.call("update_check_now");
    // Parsing the dumped reply gives plain json, whose objects compare equal whatever the order of
    // their keys. A failed call is reported here and yields null.
    EXPECT_TRUE(r) << r.error();
    return r ? nlohmann::json::parse(r->dump()) : nlohmann::json();
  }
};

TEST_F(UpdateCommands, CheckNowAnswersAndRemembersOnlyNewer) {
  net->push(std::string(R"({"version":"0.0.9"})"));
  EXPECT_EQ(check(), nlohmann::json::parse(R"({"status":"current","version":null})"));
  net->push(fail(AppError::io("offline")));
  EXPECT_EQ(check(), nlohmann::json::parse(R"({"status":"failed","version":null})"));
  // Nothing newer has been seen yet, so the general download page opens.
  ASSERT_TRUE(app.call("update_open"));
  EXPECT_EQ(app.fake.opener.opened().back(), update_origin() + "/download");

  net->push(std::string(R"({"version":"9.1.0","download":"https://updates.example/get"})"));
  EXPECT_EQ(check(), nlohmann::json::parse(R"({"status":"newer","version":"9.1.0"})"));
  net->push(fail(AppError::io("offline")));
  EXPECT_EQ(check()["status"], "failed");
  // The failed check just before did not erase the remembered 9.1.0, so its own address opens.
  ASSERT_TRUE(app.call("update_open"));
  EXPECT_EQ(app.fake.opener.opened().back(), kOrigin + "/get");
  // One request for each of the four checks; update_open fetches nothing.
  EXPECT_EQ(net->urls(), std::vector<std::string>(4, kOrigin + "/latest.json"));

  // The manual check keeps out of the daily bookkeeping.
  auto held = app.state().scheduler.update_state.lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE((*held)->last_check_day);
  EXPECT_FALSE((*held)->running);
  // Values are stored as JSON text, so an empty string is the two quote characters, and a row
  // holding it counts as no day stored.
  EXPECT_EQ(app.count("SELECT count(*) FROM preferences WHERE key = 'updateChecked' AND value <> '\"\"'"), 0);
}

TEST_F(UpdateCommands, WithoutAFeedEveryCheckFails) {
  // A missing feed shows up as the status "failed" in a normal reply, not as a command error.
  set_update_feed(app.state(), nullptr);
  EXPECT_EQ(check()["status"], "failed");
}

TEST_F(UpdateCommands, OpenFailuresAnswerTheirSentences) {
  // Both commands go through this one opener, yet each answers with its own sentence.
  app.fake.opener.set_failing(true);
  EXPECT_EQ(app.call("update_open").error(), "Couldn't open your browser");
  EXPECT_EQ(app.call("feedback_open_email", {{"kind", "idea"}, {"message", "hi"}}).error(),
            "Couldn't open your email app");
}

TEST_F(UpdateCommands, FeedbackOpensTheLinkOrRefuses) {
  auto r = app.call("feedback_open_email", {{"kind", "idea"}, {"message", "a b"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->is_null());
  EXPECT_EQ(app.fake.opener.opened().back(), *feedback_link(FeedbackKind::Idea, "a b", kAppVersion));
  EXPECT_EQ(app.call("feedback_open_email", {{"kind", "idea"}, {"message", "  "}}).error(), "Write a few words first");
  const auto unknown = app.call("feedback_open_email", {{"kind", "bug"}, {"message", "x"}});
  ASSERT_FALSE(unknown);
  // An unknown kind is refused with an error that names the argument, and a missing message is
  // refused as well.
  EXPECT_NE(unknown.error().find("kind"), std::string::npos);
  EXPECT_FALSE(app.call("feedback_open_email", {{"kind", "idea"}}));
  // Still only the first link: none of the refused calls reached the opener.
  EXPECT_EQ(app.fake.opener.opened().size(), 1u);
  EXPECT_EQ(app.call("app_version").value(), nlohmann::ordered_json(std::string(kAppVersion)));
#ifdef _WIN32
  EXPECT_EQ(app.call("app_platform").value(), "windows");
#else
  EXPECT_EQ(app.call("app_platform").value(), "linux");
#endif
}

}  // namespace
}  // namespace nilora
