#pragma once
// One page of the note list: a filter, a search and a project, three orders
// with pinned notes first, the number of matching notes, the counts and the
// projects. A pure read under the held connection lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "notes/note.h"
#include "storage/sqlite.h"

namespace nilora {

inline constexpr int64_t kNotesPageSize = 60;

enum class NoteFilter { All, Pinned, Sticky };
enum class NoteSort { Edited, Created, Title };

struct NotesQuery {
  NoteFilter filter = NoteFilter::All;
  std::optional<std::string> search;
  NoteSort sort = NoteSort::Edited;
  std::optional<std::string> project_id;
  uint32_t offset = 0;
};

struct NotesPage {
  std::vector<NoteRecord> notes;
  int64_t total = 0;
  int64_t offset = 0;
  NoteCounts counts;
  std::vector<std::pair<std::string, std::string>> projects;  // id, name
};

std::expected<NotesQuery, std::string> notes_query_from_json(const nlohmann::json& value);
nlohmann::ordered_json notes_page_to_json(const NotesPage& page);

// The start of the page that holds `wanted`, never past the last page.
int64_t page_offset(int64_t total, uint32_t wanted);

// The search as LIKE reads it: substring of the text, A-Z folded to a-z and
// nothing else, every character (`%`, `_`, `\` too) matching itself. Byte
// search on UTF-8 gives the same answers as LIKE's character search.
bool like_contains(std::string_view haystack, std::string_view needle);

Result<NotesPage> list_notes(sql::Connection& db, const NotesQuery& query);

Result<std::vector<std::pair<std::string, std::string>>> list_projects_for_notes(sql::Connection& db);

}  // namespace nilora
