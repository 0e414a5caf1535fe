#include "notes/list.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include <sqlite3.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/args.h"
#include "lib/text.h"

namespace nilora {

namespace {

using Json = nlohmann::json;

template <class E>
std::expected<E, std::string> read_word(const Json& v, std::initializer_list<std::pair<std::string_view, E>> words,
                                        std::string_view expected) {
  if (!v.is_string()) {
    return std::unexpected("invalid type: " + describe_json_value(v) + ", expected enum " + std::string(expected));
  }
  const auto& text = v.get_ref<const std::string&>();
  std::string allowed;
  for (const auto& [word, value] : words) {
    if (text == word) return value;
    allowed += (allowed.empty() ? "`" : ", `") + std::string(word) + "`";
  }
  return std::unexpected("unknown variant `" + caller_name(text) + "`, expected one of " + allowed);
}

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z'); }

// Compares the folded needle, from its byte `from` on, with the haystack.
bool matches_at(const char* hay, const std::string& folded, size_t from = 0) {
  for (size_t i = from; i < folded.size(); ++i)
    if (fold(hay[i]) != folded[i]) return false;
  return true;
}

bool contains_folded(std::string_view hay, const std::string& folded) {
  const size_t m = folded.size();
  if (m == 0) return true;
  if (hay.size() < m) return false;
  const char* p = hay.data();
  const size_t last = hay.size() - m;  // the last start that fits
  const char first = folded[0];
  // A byte b folds to a lowercase letter c exactly when (b | 0x20) == c.
  const bool letter = is_letter(first);
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(first);
  const __m128i bit = _mm_set1_epi8(letter ? 0x20 : 0);
  for (; i + 16 <= last + 1; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, bit), want)));
    while (mask) {
      const unsigned k = static_cast<unsigned>(__builtin_ctz(mask));
      if (matches_at(p + i + k, folded, 1)) return true;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last; ++i) {
    const char b = letter ? static_cast<char>(p[i] | 0x20) : p[i];
    if (b == first && matches_at(p + i, folded)) return true;
  }
  return false;
}

std::string fold_all(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = fold(c);
  return out;
}

// lower(substr(value, 1, count)), after ltrim(value) when `trim`, without
// copying the whole value first: the untitled notes' whole texts would be
// copied once per list.
std::string title_prefix(std::string_view v, bool trim, int64_t count) {
  if (trim) v.remove_prefix(std::min(v.find_first_not_of(' '), v.size()));
  // Characters, as substr counts them: a byte that does not continue one.
  int64_t left = count;
  size_t end = 0;
  while (end < v.size()) {
    if ((static_cast<unsigned char>(v[end]) & 0xC0) != 0x80 && left-- == 0) break;
    ++end;
  }
  std::string out(v.substr(0, end));
  for (auto& c : out) c = fold(c);
  return out;
}

// note_title_prefix(value, trim, count): title_prefix in SQL.
void note_title_prefix(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!t) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string out = title_prefix(std::string_view(t, static_cast<size_t>(sqlite3_value_bytes(argv[0]))),
                                       sqlite3_value_int(argv[1]) != 0, sqlite3_value_int64(argv[2]));
  sqlite3_result_text(ctx, out.data(), static_cast<int>(out.size()), SQLITE_TRANSIENT);
}

Status install_note_functions(sql::Connection& db) {
  const int rc = sqlite3_create_function_v2(db.handle(), "note_title_prefix", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                            nullptr, note_title_prefix, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db.error());
  return {};
}

const char* filter_clause(NoteFilter f) {
  switch (f) {
    case NoteFilter::Pinned: return "n.deleted_at IS NULL AND n.pinned = 1";
    case NoteFilter::Sticky: return "n.deleted_at IS NULL AND n.sticky = 1";
    default: return "n.deleted_at IS NULL";
  }
}

Status fetch_rows(sql::Connection& db, const std::vector<int64_t>& rowids, std::vector<NoteRecord>& out) {
  auto st = db.prepare(std::string(kNoteQuery) + " WHERE n.rowid = ?1");
  if (!st) return fail(st.error());
  for (int64_t rowid : rowids) {
    if (auto r = st->reset(); !r) return r;
    if (auto b = st->bind(1, rowid); !b) return b;
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) continue;
    auto note = note_from_row(*st);
    if (!note) return fail(note.error());
    out.push_back(std::move(*note));
  }
  return {};
}

// Pages of every live (or pinned) note by the last change of its words. The
// partial index `notes_live` holds `pinned` and `edited_at` of every live
// note, so the order comes from the index alone; the note id, which breaks
// ties, is read only for ties that reach into the page. Used while no live
// note lacks `edited_at`.
Result<bool> list_by_index(sql::Connection& db, const NotesQuery& q, NotesPage& page) {
  // The instants are fixed-width texts; kept inline, ten thousand of them
  // sort without an allocation each.
  struct Slot {
    int64_t rowid;
    bool pinned;
    uint8_t length;
    std::array<char, 30> key;
  };
  auto st = db.prepare(std::string("SELECT n.rowid, n.pinned, n.edited_at FROM notes n INDEXED BY notes_live WHERE ") +
                       filter_clause(q.filter));
  if (!st) return fail(st.error());
  // Kept between calls: a fresh buffer of this size costs its page faults
  // on every list.
  static thread_local std::vector<Slot> entries;
  entries.clear();
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), 2));
    const int bytes = sqlite3_column_bytes(st->handle(), 2);
    if (!text || bytes > 30) return false;
    Slot e{st->int64(0), st->int64(1) != 0, static_cast<uint8_t>(bytes), {}};
    std::memcpy(e.key.data(), text, static_cast<size_t>(bytes));
    entries.push_back(e);
  }
  page.total = static_cast<int64_t>(entries.size());
  page.offset = page_offset(page.total, q.offset);
  if (q.filter == NoteFilter::All) {
    // The same pass gives the counts of live and pinned notes.
    page.counts.all = page.total;
    page.counts.pinned = std::count_if(entries.begin(), entries.end(), [](const Slot& e) { return e.pinned; });
  }
  auto compare_keys = [](const Slot& a, const Slot& b) {
    const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.length, b.length));
    return c != 0 ? c : int{a.length} - int{b.length};
  };
  auto key_before = [&](const Slot& a, const Slot& b) {
    if (a.pinned != b.pinned) return a.pinned;
    return compare_keys(a, b) > 0;
  };
  const auto same_key = [&](const Slot& a, const Slot& b) { return a.pinned == b.pinned && compare_keys(a, b) == 0; };
  const size_t from = static_cast<size_t>(page.offset);
  const size_t to = std::min(entries.size(), from + static_cast<size_t>(kNotesPageSize));
  // Only the notes up to the end of the page need their place.
  const size_t sorted = std::min(entries.size(), to + 1);
  std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(sorted), entries.end(), key_before);
  // Ties that reach into the page are ordered by id: widen to whole groups
  // of equal keys (the group after the page may lie unsorted), read the ids.
  size_t lo = from, hi = to;
  while (lo > 0 && lo < entries.size() && same_key(entries[lo - 1], entries[lo])) --lo;
  if (hi > 0 && hi < entries.size() && same_key(entries[hi - 1], entries[hi])) {
    std::stable_partition(entries.begin() + static_cast<std::ptrdiff_t>(hi), entries.end(),
                          [&](const Slot& e) { return same_key(entries[to - 1], e); });
    while (hi < entries.size() && same_key(entries[to - 1], entries[hi])) ++hi;
  }
  auto ids = db.prepare("SELECT id FROM notes WHERE rowid = ?1");
  if (!ids) return fail(ids.error());
  if (hi - lo > 1) {
    std::vector<std::pair<Slot, std::string>> span;
    for (size_t k = lo; k < hi; ++k) {
      if (auto r = ids->reset(); !r) return fail(r.error());
      if (auto b = ids->bind(1, entries[k].rowid); !b) return fail(b.error());
      auto row = ids->step();
      if (!row) return fail(row.error());
      span.emplace_back(entries[k], *row ? ids->text(0) : std::string());
    }
    std::sort(span.begin(), span.end(), [&](const auto& a, const auto& b) {
      return key_before(a.first, b.first) || (same_key(a.first, b.first) && a.second < b.second);
    });
    for (size_t k = lo; k < hi; ++k) entries[k] = span[k - lo].first;
  }
  std::vector<int64_t> shown;
  for (size_t k = from; k < to; ++k) shown.push_back(entries[k].rowid);
  if (auto s = fetch_rows(db, shown, page.notes); !s) return fail(s.error());
  return true;
}

// Any other page: one pass over the matching notes yields the total and the
// sort keys (the title order keeps the first 64 bytes of its key); only the
// notes of the page are ordered in full, ties there by their whole key and
// id, and read by row id.
Status list_by_pass(sql::Connection& db, const NotesQuery& q, NotesPage& page) {
  constexpr size_t kPrefix = 64;
  struct Slot {
    int64_t rowid;
    bool pinned;
    bool cut;  // the key is longer than its prefix
    uint8_t length;
    std::array<char, kPrefix> key;
  };
  const std::string title_key = "lower(CASE WHEN n.title <> '' THEN n.title ELSE ltrim(n.text) END)";
  std::string key;
  switch (q.sort) {
    case NoteSort::Created: key = "n.created_at"; break;
    case NoteSort::Title:
      key = "CASE WHEN n.title <> '' THEN note_title_prefix(n.title, 0, " + std::to_string(kPrefix + 1) +
            ") ELSE note_title_prefix(n.text, 1, " + std::to_string(kPrefix + 1) + ") END";
      break;
    default: key = "COALESCE(n.edited_at, n.updated_at)"; break;
  }
  // The key and the filter read columns that sit behind the text, so every
  // note's row is read anyway: in rowid order, a scan of the table reads it
  // about twice as fast as seeking each row from an index. The few sticky
  // notes are found through their own index.
  //
  // A search reads each note's title and text once, here: matched in SQL
  // and keyed there by its text, an untitled note's text (most of the bytes)
  // would be taken from the file twice.
  const bool search_here = q.search.has_value();
  const bool key_here = search_here && q.sort == NoteSort::Title;
  const char* source = q.filter == NoteFilter::Sticky ? "INDEXED BY notes_sticky" : "NOT INDEXED";
  std::string sql = "SELECT n.rowid, n.pinned, " + (key_here ? std::string("NULL") : key) +
                    (search_here ? ", n.title, n.text" : "") + " FROM notes n " + source + " WHERE " +
                    filter_clause(q.filter);
  if (q.project_id) sql += " AND n.project_id = ?1";
  auto st = db.prepare(sql);
  if (!st) return fail(st.error());
  if (q.project_id) {
    if (auto b = st->bind(1, *q.project_id); !b) return b;
  }
  const std::string needle = search_here ? fold_all(*q.search) : std::string();
  const auto column = [&](int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st->handle(), i));
    return t ? std::string_view(t, static_cast<size_t>(sqlite3_column_bytes(st->handle(), i))) : std::string_view();
  };
  // Kept between calls: a fresh buffer of this size costs its page faults
  // on every list.
  static thread_local std::vector<Slot> entries;
  entries.clear();
  std::string found_key;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    std::string_view key_text;
    if (search_here) {
      const std::string_view title = column(3), text = column(4);
      if (!contains_folded(title, needle) && !contains_folded(text, needle)) continue;
      if (key_here) {
        found_key = title.empty() ? title_prefix(text, true, kPrefix + 1) : title_prefix(title, false, kPrefix + 1);
        key_text = found_key;
      }
    }
    if (!key_here) key_text = column(2);
    const size_t bytes = key_text.size();
    Slot e{st->int64(0), st->int64(1) != 0, bytes > kPrefix, static_cast<uint8_t>(std::min(bytes, kPrefix)), {}};
    std::memcpy(e.key.data(), key_text.data(), e.length);
    entries.push_back(e);
  }
  page.total = static_cast<int64_t>(entries.size());
  page.offset = page_offset(page.total, q.offset);

  const bool descending = q.sort != NoteSort::Title;
  auto compare_prefix = [](const Slot& a, const Slot& b) {
    const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.length, b.length));
    return c != 0 ? c : int{a.length} - int{b.length};
  };
  // Before in the list by what the prefixes tell; equal prefixes of cut keys
  // count as a tie to be settled by the whole key.
  auto before = [&](const Slot& a, const Slot& b) {
    if (a.pinned != b.pinned) return a.pinned;
    const int c = compare_prefix(a, b);
    return descending ? c > 0 : c < 0;
  };
  auto tie = [&](const Slot& a, const Slot& b) { return a.pinned == b.pinned && compare_prefix(a, b) == 0; };
  const size_t from = static_cast<size_t>(page.offset);
  const size_t to = std::min(entries.size(), from + static_cast<size_t>(kNotesPageSize));
  const size_t sorted = std::min(entries.size(), to + 1);
  std::partial_sort(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(sorted), entries.end(), before);
  size_t lo = from, hi = to;
  while (lo > 0 && lo < entries.size() && tie(entries[lo - 1], entries[lo])) --lo;
  if (hi > 0 && hi < entries.size() && tie(entries[hi - 1], entries[hi])) {
    const Slot last = entries[hi - 1];
    std::stable_partition(entries.begin() + static_cast<std::ptrdiff_t>(hi), entries.end(),
                          [&](const Slot& e) { return tie(last, e); });
    while (hi < entries.size() && tie(last, entries[hi])) ++hi;
  }
  // Within the page, every run of tied prefixes is ordered by the whole key
  // (the title order's keys may be cut) and then by id.
  auto full = db.prepare("SELECT n.id, " + (q.sort == NoteSort::Title ? title_key : std::string("''")) +
                         " FROM notes n WHERE n.rowid = ?1");
  if (!full) return fail(full.error());
  for (size_t i = lo; i < hi;) {
    size_t j = i + 1;
    while (j < hi && tie(entries[i], entries[j])) ++j;
    if (j - i > 1) {
      struct Tied {
        Slot slot;
        std::string key, id;
      };
      std::vector<Tied> run;
      for (size_t k = i; k < j; ++k) {
        if (auto r = full->reset(); !r) return r;
        if (auto b = full->bind(1, entries[k].rowid); !b) return b;
        auto row = full->step();
        if (!row) return fail(row.error());
        run.push_back({entries[k], *row ? full->text(1) : std::string(), *row ? full->text(0) : std::string()});
      }
      std::sort(run.begin(), run.end(), [&](const Tied& a, const Tied& b) {
        if (a.key != b.key) return a.key < b.key;
        return a.id < b.id;
      });
      for (size_t k = i; k < j; ++k) entries[k] = run[k - i].slot;
    }
    i = j;
  }

  std::vector<int64_t> shown;
  for (size_t k = from; k < to; ++k) shown.push_back(entries[k].rowid);
  return fetch_rows(db, shown, page.notes);
}

}  // namespace

std::expected<NotesQuery, std::string> notes_query_from_json(const Json& value) {
  if (!value.is_object()) {
    return std::unexpected("invalid type: " + describe_json_value(value) + ", expected struct Query");
  }
  NotesQuery q;
  for (const auto& [key, v] : value.items()) {
    if (key == "filter") {
      auto f = read_word<NoteFilter>(
          v, {{"all", NoteFilter::All}, {"pinned", NoteFilter::Pinned}, {"sticky", NoteFilter::Sticky}}, "NoteFilter");
      if (!f) return std::unexpected(f.error());
      q.filter = *f;
    } else if (key == "sort") {
      auto s = read_word<NoteSort>(
          v, {{"edited", NoteSort::Edited}, {"created", NoteSort::Created}, {"title", NoteSort::Title}}, "NoteSort");
      if (!s) return std::unexpected(s.error());
      q.sort = *s;
    } else if (key == "search") {
      if (v.is_null()) continue;
      if (!v.is_string()) return std::unexpected("invalid type: " + describe_json_value(v) + ", expected a string");
      q.search = v.get<std::string>();
    } else if (key == "projectId") {
      if (v.is_null()) continue;
      if (!v.is_string()) return std::unexpected("invalid type: " + describe_json_value(v) + ", expected a string");
      q.project_id = v.get<std::string>();
    } else if (key == "offset") {
      const bool whole = v.is_number_unsigned() || v.is_number_integer();
      if (whole && (v.is_number_unsigned() || v.get<int64_t>() >= 0) && v.get<uint64_t>() <= UINT32_MAX) {
        q.offset = static_cast<uint32_t>(v.get<uint64_t>());
      } else if (whole) {
        return std::unexpected("invalid value: integer `" + v.dump() + "`, expected u32");
      } else {
        return std::unexpected("invalid type: " + describe_json_value(v) + ", expected u32");
      }
    } else {
      return std::unexpected("unknown field `" + caller_name(key) +
                             "`, expected one of `filter`, `search`, `sort`, `projectId`, `offset`");
    }
  }
  return q;
}

nlohmann::ordered_json notes_page_to_json(const NotesPage& page) {
  nlohmann::ordered_json j;
  j["notes"] = nlohmann::ordered_json::array();
  for (const auto& n : page.notes) j["notes"].push_back(note_to_json(n));
  j["total"] = page.total;
  j["offset"] = page.offset;
  j["pageSize"] = kNotesPageSize;
  j["counts"] = {{"all", page.counts.all}, {"pinned", page.counts.pinned}, {"sticky", page.counts.sticky}};
  j["projects"] = nlohmann::ordered_json::array();
  for (const auto& [id, name] : page.projects) {
    nlohmann::ordered_json p;
    p["id"] = id;
    p["name"] = name;
    j["projects"].push_back(std::move(p));
  }
  return j;
}

int64_t page_offset(int64_t total, uint32_t wanted) {
  // An empty list has page 0; counting down from zero would wrap.
  const int64_t last = total > 0 ? total - 1 : 0;
  const int64_t last_page = last / kNotesPageSize * kNotesPageSize;
  const int64_t want = int64_t{wanted} / kNotesPageSize * kNotesPageSize;
  return std::min(want, last_page);
}

bool like_contains(std::string_view haystack, std::string_view needle) {
  return contains_folded(haystack, fold_all(needle));
}

Result<std::vector<std::pair<std::string, std::string>>> list_projects_for_notes(sql::Connection& db) {
  auto st = db.prepare("SELECT id, name FROM work_projects WHERE deleted_at IS NULL ORDER BY lower(name), id");
  if (!st) return fail(st.error());
  std::vector<std::pair<std::string, std::string>> out;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    out.emplace_back(st->text(0), st->text(1));
  }
  return out;
}

Result<NotesPage> list_notes(sql::Connection& db, const NotesQuery& query) {
  NotesQuery q = query;
  if (q.search) {
    const std::string_view trimmed = trim_unicode_whitespace(*q.search);
    if (trimmed.empty())
      q.search.reset();
    else
      q.search = std::string(trimmed);
  }
  NotesPage page;
  const bool by_index = !q.search && !q.project_id && q.sort == NoteSort::Edited && q.filter != NoteFilter::Sticky;
  if (by_index && q.filter == NoteFilter::All) {
    // The index pass counts the live and pinned notes itself.
    auto sticky = db.query_int64(
        "SELECT COUNT(*) FROM notes INDEXED BY notes_sticky WHERE deleted_at IS NULL AND sticky = 1");
    if (!sticky) return fail(sticky.error());
    page.counts.sticky = sticky->value_or(0);
  } else {
    auto counts = count_notes(db);
    if (!counts) return fail(counts.error());
    page.counts = *counts;
  }
  if (q.sort == NoteSort::Title) {
    if (auto s = install_note_functions(db); !s) return fail(s.error());
  }
  bool done = false;
  if (by_index) {
    auto r = list_by_index(db, q, page);
    if (!r) return fail(r.error());
    done = *r;
  }
  if (!done) {
    page.notes.clear();
    if (by_index && q.filter == NoteFilter::All) {
      auto counts = count_notes(db);
      if (!counts) return fail(counts.error());
      page.counts = *counts;
    }
    if (auto s = list_by_pass(db, q, page); !s) return fail(s.error());
  }
  auto projects = list_projects_for_notes(db);
  if (!projects) return fail(projects.error());
  page.projects = std::move(*projects);
  return page;
}

}  // namespace nilora
