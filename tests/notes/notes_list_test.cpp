/*
 * Checks how notes are paged, searched, sorted, filtered and counted. The page arithmetic and the
 * text match are called directly, the match against a real SQLite as the judge. The other tests
 * store notes through the commands of NotesApp and compare the JSON page that notes_list answers.
 * Where a test depends on order by time, it moves the fake clock before storing each note.
 */
#include <random>

#include "notes/list.h"
#include "notes_fixture.h"

namespace nilora::testing {
namespace {

class NotesList : public NotesApp {
 protected:
  json list(json query = json::object()) { return call("notes_list", {{"query", query}}); }
  // Needs a successful page: operator[] on a const json requires the key to exist, so an error
  // answer must not come here.
  std::vector<std::string> titles(const json& page) {
    std::vector<std::string> out;
    for (const auto& n : page["notes"]) out.push_back(n["title"]);
    return out;
  }
};

TEST(NotesPaging, OffsetsSnapToAPageAndNeverPassTheLast) {
  struct Case {
    int64_t total;
    uint32_t wanted;
    int64_t used;
  };
  // Pages start at multiples of 60. With 61 notes, 59 snaps down to 0 and 600 comes back to 60,
  // the last page's start; with exactly 60 notes there is no second page, so 60 gives 0.
  const Case cases[] = {{0, 0, 0},    {0, 600, 0},  {61, 0, 0},  {61, 60, 60}, {61, 59, 0},
                        {61, 600, 60}, {60, 60, 0}, {120, 119, 60}, {1, UINT32_MAX, 0}};
  for (const auto& c : cases) EXPECT_EQ(page_offset(c.total, c.wanted), c.used) << c.total << " " << c.wanted;
}

// The search must answer exactly what SQLite's LIKE answers for the escaped
// pattern, on texts full of letters of both cases, wildcards and non-ASCII.
TEST(NotesSearch, MatchesLikeOnRandomTexts) {
  auto conn = sql::Connection::open_memory();
  ASSERT_TRUE(conn);
  const std::vector<std::string> alphabet = {"a", "A", "b", "B", "z", "%", "_", "\\", " ", "\u00e4", "\u00c4",
                                             "\u00df", "\U0001F600", "[", "]", "\n"};
  // The fixed seed, used with plain remainders, draws the same texts on each run, so a mismatch
  // can be repeated.
  std::mt19937 rng(7);
  // The length counts alphabet entries, not bytes: the emoji alone adds four bytes.
  auto random_text = [&](size_t max) {
    std::string s;
    const size_t n = rng() % (max + 1);
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  auto st = conn->prepare("SELECT ?1 LIKE ?2 ESCAPE '\\'");
  ASSERT_TRUE(st);
  int hits = 0;
  for (int round = 0; round < 20'000; ++round) {
    const std::string hay = random_text(40);
    // Needles stay at three entries or fewer, since longer ones would hardly ever occur in a
    // random text.
    const std::string needle = random_text(round % 5 == 0 ? 1 : 3);
    if (needle.empty()) continue;
    std::string pattern = "%";
    // Going byte by byte is enough, because the three escaped characters are ASCII and never occur
    // inside a longer UTF-8 sequence. The needle "a%" becomes the pattern "%a\%%".
    for (char c : needle) {
      if (c == '\\' || c == '%' || c == '_') pattern += '\\';
      pattern += c;
    }
    pattern += "%";
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    st->reset().value();
    st->bind_all(hay, pattern).value();
    ASSERT_TRUE(*st->step());
    const bool like = st->int64(0) != 0;
    hits += like;
    ASSERT_EQ(like_contains(hay, needle), like) << "hay '" << hay << "' needle '" << needle << "'";
  }
  // Without enough real matches, a search that answers false every time could agree with LIKE
  // almost throughout.
  EXPECT_GT(hits, 1000);
}

TEST_F(NotesList, EmptyListAnswersAFirstPageOfNothing) {
  // Goes past the call() helper, whose parsing would sort the keys by name; here the order of the
  // keys in the text counts too.
  auto page = app.call("notes_list", {{"query", {{"offset", 600}, {"search", "x"}}}});
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(page->dump(),
            R"({"notes":[],"total":0,"offset":0,"pageSize":60,"counts":{"all":0,"pinned":0,"sticky":0},"projects":[]})");
}

TEST_F(NotesList, SearchKeepsLikeMeaning) {
  const std::pair<const char*, const char*> notes[] = {
      {"Budget", "we are 50% done"}, {"Other", "500 apples"}, {"Path", "C:\\temp and a_b"},
      {"", "axb only"}, {"", "MILK and \u00e4pfel"}};
  int minute = 0;
  for (const auto& [title, text] : notes) {
    set_clock(("2025-01-06T09:0" + std::to_string(minute++)).c_str());
    create(title, text);
  }
  struct Case {
    json search;
    std::vector<std::string> texts;
  };
  // "50%" must not find "500 apples", nor "a_b" find "axb only". Outer spaces are trimmed, only
  // ASCII letters ignore case, titles are searched as well, and a blank or null search finds every
  // note.
  const Case cases[] = {
      {"50%", {"we are 50% done"}},
      {"a_b", {"C:\\temp and a_b"}},
      {"\\", {"C:\\temp and a_b"}},
      {"  milk ", {"MILK and \u00e4pfel"}},
      {"\u00c4PFEL", {}},
      {"budget", {"we are 50% done"}},
      {"   ", {"we are 50% done", "500 apples", "C:\\temp and a_b", "axb only", "MILK and \u00e4pfel"}},
      {nullptr, {"we are 50% done", "500 apples", "C:\\temp and a_b", "axb only", "MILK and \u00e4pfel"}},
  };
  for (const auto& c : cases) {
    auto page = list({{"search", c.search}, {"sort", "created"}});
    std::vector<std::string> got;
    for (const auto& n : page["notes"]) got.push_back(n["text"]);
    std::vector<std::string> want = c.texts;
    std::reverse(want.begin(), want.end());  // newest first
    EXPECT_EQ(got, want) << c.search.dump();
    EXPECT_EQ(page["total"], c.texts.size());
    // The total follows the search, while the counts still cover all five notes.
    EXPECT_EQ(page["counts"]["all"], 5);
  }
}

TEST_F(NotesList, PagesOrdersAndFilters) {
  // One note more than a page holds, a minute apart: n0 at 09:00 up to n59 at 09:59, then n60 at
  // 10:00.
  for (int i = 0; i < 61; ++i) {
    set_clock(("2025-01-06T" + std::string(i / 60 ? "10" : "09") + ":" + (i % 60 < 10 ? "0" : "") +
               std::to_string(i % 60))
                  .c_str());
    create("n" + std::to_string(i), "");
  }
  struct Case {
    json query;
    size_t count;
    int64_t offset;
    std::string first;
  };
  const Case cases[] = {
      {{{"offset", 0}}, 60, 0, "n60"},
      {{{"offset", 60}}, 1, 60, "n0"},
      {{{"offset", 59}}, 60, 0, "n60"},
      {{{"offset", 600}}, 1, 60, "n0"},
      {{{"offset", 600}, {"sort", "created"}}, 1, 60, "n0"},
      {{{"offset", 60}, {"search", "n"}}, 1, 60, "n0"},
      {{{"sort", "title"}}, 60, 0, "n0"},
  };
  for (const auto& c : cases) {
    auto page = list(c.query);
    EXPECT_EQ(page["notes"].size(), c.count) << c.query.dump();
    EXPECT_EQ(page["offset"], c.offset) << c.query.dump();
    EXPECT_EQ(page["notes"][0]["title"], c.first) << c.query.dump();
    EXPECT_EQ(page["total"], 61);
  }
  EXPECT_EQ(list({{"filter", "bogus"}})["error"],
            "invalid args `query` for command `notes_list`: unknown variant `bogus`, expected one of `all`, `pinned`, "
            "`sticky`");
  // Wrong types and unknown keys are refused instead of replaced by a default; a null sort is an
  // error although a null search is accepted.
  EXPECT_TRUE(list({{"offset", -1}}).contains("error"));
  EXPECT_TRUE(list({{"offset", 1.5}}).contains("error"));
  EXPECT_TRUE(list({{"sort", nullptr}}).contains("error"));
  EXPECT_TRUE(list({{"other", 1}}).contains("error"));
}

TEST_F(NotesList, TitleOrderFoldsOnlyAsciiAndPinnedComeFirst) {
  create("zebra", "");
  create("", "  apple pie");
  create("Banana", "");
  auto pinned = create("zulu", "");
  call("note_set", {{"id", pinned["id"]}, {"flags", {{"pinned", true}}}});
  create("\u00c4rger", "");
  auto page = list({{"sort", "title"}});
  // Without case folding "Banana" would come before "apple pie", as 'B' is the smaller byte. The
  // umlaut is not folded, so its UTF-8 bytes put it after "zebra".
  EXPECT_EQ(titles(page), (std::vector<std::string>{"zulu", "", "Banana", "zebra", "\u00c4rger"}));
  EXPECT_EQ(page["counts"], json({{"all", 5}, {"pinned", 1}, {"sticky", 0}}));
  EXPECT_EQ(titles(list({{"filter", "pinned"}})), std::vector<std::string>{"zulu"});

  // Long untitled texts that agree on their first few hundred characters
  // are still told apart by the rest.
  const std::string same(400, 'q');
  create("", same + "b");
  create("", same + "a");
  create("", same);
  auto long_page = list({{"sort", "title"}, {"search", "qqq"}});
  ASSERT_EQ(long_page["notes"].size(), 3u);
  EXPECT_EQ(long_page["notes"][0]["text"], same);
  EXPECT_EQ(long_page["notes"][1]["text"], same + "a");
  EXPECT_EQ(long_page["notes"][2]["text"], same + "b");

  // An untitled note is ordered by its text without the leading spaces, in a
  // search as well.
  create("", "  apple marker");
  // With the spaces kept, the untitled note would come first, since a space is smaller than '1';
  // without them 'a' comes after '1'.
  create("1 marker", "");
  auto searched = list({{"sort", "title"}, {"search", "marker"}});
  EXPECT_EQ(titles(searched), (std::vector<std::string>{"1 marker", ""}));
}

TEST_F(NotesList, EqualTimesComeInIdOrderAndNullEditedFallsBack) {
  for (int i = 0; i < 4; ++i) create("same", "");
  auto page = list();
  std::vector<std::string> ids;
  for (const auto& n : page["notes"]) ids.push_back(n["id"]);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // An old row without edited_at sorts by updated_at and reports it.
  app.conn().execute("UPDATE notes SET edited_at = NULL, updated_at = '2030-01-01T00:00:00.000Z' WHERE id = ?1", ids[2]).value();
  // The later time must lift this note from third place to first.
  auto again = list();
  EXPECT_EQ(again["notes"][0]["id"], ids[2]);
  EXPECT_EQ(again["notes"][0]["editedAt"], "2030-01-01T00:00:00.000Z");
}

TEST_F(NotesList, StickySearchAndProjectCombine) {
  app.conn()
      .execute("INSERT INTO work_projects (id, name, created_at, updated_at) VALUES ('p1', 'beta', 'a', 'a'), "
               "('p2', 'Alpha', 'a', 'a')")
      .value();
  // The helper copies extra keys over its own, so this "input" replaces the whole object and has
  // to repeat title and text.
  create("milk", "", {{"input", {{"title", "milk"}, {"text", ""}, {"projectId", "p1"}}}, {"sticky", true}});
  create("milk", "", {{"input", {{"title", "milk"}, {"text", ""}, {"projectId", "p1"}}}});
  create("milk", "", {{"sticky", true}});
  auto page = list({{"filter", "sticky"}, {"search", "MILK"}, {"projectId", "p1"}});
  EXPECT_EQ(page["total"], 1);
  // The counts ignore filter, search and project: three notes in all, two of them sticky, though
  // just one passes the three conditions together.
  EXPECT_EQ(page["counts"], json({{"all", 3}, {"pinned", 0}, {"sticky", 2}}));
  EXPECT_EQ(page["projects"], json::parse(R"([{"id":"p2","name":"Alpha"},{"id":"p1","name":"beta"}])"));
  EXPECT_EQ(list({{"projectId", "none"}})["total"], 0);
}

}  // namespace
}  // namespace nilora::testing
