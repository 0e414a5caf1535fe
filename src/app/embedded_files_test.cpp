/*
 * Checks the table linked into the test against the build folder it was made from,
 * NILORA_WEB_DIST. The first test compares contents in both directions, undoing the one change
 * made to pages, the inserted policy. The second recomputes the script hashes from the served
 * bytes and looks for the resulting policy in the pages. The last two pin down path resolution and
 * content types with small case tables.
 */
#include "embedded_files.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace nilora::shell {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string without_policy(std::string html) {
  const auto start = html.find("\n    <meta http-equiv=\"Content-Security-Policy\"");
  if (start == std::string::npos) return html;
  // The first "/>" after the start is the tag's own end: the policy holds base64 hashes, which may
  // contain "/" but never ">".
  const auto end = html.find("/>", start);
  return html.erase(start, end + 2 - start);
}

TEST(EmbeddedFiles, HoldEveryBuiltFileByteForByte) {
  std::set<std::string> built;
  for (const auto& entry : fs::recursive_directory_iterator(NILORA_WEB_DIST)) {
    if (!entry.is_regular_file()) continue;
    const std::string path = "/" + fs::relative(entry.path(), NILORA_WEB_DIST).generic_string();
    built.insert(path);
    const auto served = embedded_file(path);
    ASSERT_TRUE(served) << path;
    const std::string original = read_file(entry.path());
    if (path.ends_with(".html")) {
      // Without this check a page that lacks its policy would pass, since without_policy returns
      // such a page unchanged.
      EXPECT_NE(*served, original) << path << " carries its policy";
      EXPECT_EQ(without_policy(*served), original) << path;
    } else {
      EXPECT_EQ(*served, original) << path;
    }
  }
  // The loop shows that each built file is in the table; comparing the sets also catches a table
  // entry with no file behind it.
  const auto paths = embedded_paths();
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.end()), built);
  EXPECT_TRUE(built.contains("/pet.html"));
}

TEST(EmbeddedFiles, EveryPageCarriesAPolicyWithOneHashPerScript) {
  std::set<std::string> expected;
  for (std::string_view path : embedded_paths()) {
    if (!path.ends_with(".js")) continue;
    const auto bytes = embedded_file(path);
    ASSERT_TRUE(bytes);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(*bytes), QCryptographicHash::Sha256).toBase64();
    expected.insert("'sha256-" + digest.toStdString() + "'");
  }
  // With no scripts at all, the comparisons below would hold for two empty sets and prove nothing.
  ASSERT_FALSE(expected.empty());
  std::vector<std::string> listed(kScriptHashes, kScriptHashes + kScriptHashCount);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expected);
  // A set drops repeats, so only the sizes reveal a hash that is listed twice.
  EXPECT_EQ(listed.size(), expected.size());

  const std::string policy = kContentPolicy;
  std::string script_src = "script-src 'self'";
  for (const auto& h : listed) script_src += " " + h;
  // The added ";" makes the directive end right after the last hash, so a further script source
  // would fail the test.
  EXPECT_NE(policy.find(script_src + ";"), std::string::npos) << policy;
  for (const char* directive : {"default-src 'self'", "font-src 'self'", "img-src 'self' data:", "style-src 'self'",
                                "style-src-attr 'unsafe-inline'"})
    EXPECT_NE(policy.find(directive), std::string::npos) << directive;

  for (const char* page : {"/pet.html", "/settings.html", "/sticky.html"}) {
    const auto html = embedded_file(page);
    ASSERT_TRUE(html) << page;
    const auto meta = html->find("<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\"");
    ASSERT_NE(meta, std::string::npos) << page;
    // The order matters because a policy in a meta element does not govern scripts that come
    // before it. A page with no script passes, as find then gives npos, the largest value; for the
    // same reason a missing charset fails the next check.
    EXPECT_LT(meta, html->find("<script")) << "the policy precedes every script in " << page;
    EXPECT_LT(html->find("<meta charset"), 1024u) << page;
  }
}

TEST(EmbeddedFiles, RequestPathsResolveToTableKeys) {
  struct Case {
    const char* request;
    std::optional<std::string> key;
  };
  // Keys are matched exactly, so case, a trailing slash and a missing leading slash all count. The
  // empty request does try "/index.html" last, and gets nothing only because the table has no such
  // key.
  const Case cases[] = {
      {"/pet.html", "/pet.html"},
      {"/pet", "/pet.html"},
      {"/settings", "/settings.html"},
      {"/index.html", std::nullopt},
      {"/", std::nullopt},
      {"", std::nullopt},
      {"/assets/missing-00000000.js", std::nullopt},
      {"/PET.html", std::nullopt},
      {"/pet.html/", std::nullopt},
      {"pet.html", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_request_path(c.request), c.key) << c.request;
  EXPECT_FALSE(embedded_file("/nowhere.js"));
}

TEST(EmbeddedFiles, ContentTypesFollowTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/pet.html", "text/html"},          {"/assets/a-1.js", "text/javascript"}, {"/assets/a-1.css", "text/css"},
      {"/nilo-face.png", "image/png"},     {"/nilo-icon.svg", "image/svg+xml"},   {"/assets/M-1.ttf", "font/ttf"},
      {"/assets/hello-1.wav", "audio/wav"}, {"/assets.d/noext", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

}  // namespace
}  // namespace nilora::shell
