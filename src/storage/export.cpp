/*
 * Turns the rows of the user's tables into one JSON document and writes it as a dated file in the
 * documents folder. Rows are read under the connection lock, and text is repaired to valid UTF-8
 * on the way because the JSON serializer throws on anything else. The lock is released before any
 * file work, so a slow disk holds up no other user of the database. The bytes go to a temporary
 * file first and reach the final name by rename.
 */
#include "storage/export.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "clock/clock.h"
#include "storage/system_files.h"

namespace nilora {
namespace fs = std::filesystem;
namespace {

// Length of the valid sequence starting at s[i], or the length of its
// longest invalid prefix (at least 1) negated.
int sequence_at(std::string_view s, size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    // These bounds narrow the second byte only: E0 below A0 and F0 below 90 would be overlong
    // forms, ED above 9F a surrogate, F4 above 8F past U+10FFFF.
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    const auto n = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it is read again as a possible start: E2 82 41 answers
    // -2 at k = 2, and 41 then comes through as "A".
    if (n < l || n > h) return -k;
  }
  return need + 1;
}

nlohmann::json column_value(const sql::Statement& st, int col) {
  sqlite3_stmt* h = st.handle();
  switch (sqlite3_column_type(h, col)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(h, col);
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(h, col);
      // JSON has no infinity or NaN, so these become null.
      if (!std::isfinite(d)) return nullptr;
      return d;
    }
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(h, col));
      // Asked after sqlite3_column_text, which may convert the value and so change its byte count.
      // The count also keeps text with embedded zero bytes whole.
      const int n = sqlite3_column_bytes(h, col);
      return utf8_lossy(std::string_view(p ? p : "", static_cast<size_t>(n)));
    }
    default: return nullptr;  // NULL and blobs
  }
}

}  // namespace

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const int n = sequence_at(s, i);
    if (n > 0) {
      out.append(s.substr(i, static_cast<size_t>(n)));
      i += static_cast<size_t>(n);
    } else {
      // U+FFFD, once per invalid prefix rather than once per byte.
      out.append("\xEF\xBF\xBD");
      i += static_cast<size_t>(-n);
    }
  }
  return out;
}

// Rows marked in deleted_at are left out. The first failing statement or step ends the export, so
// a partial document is never returned.
Result<nlohmann::json> export_document(sql::Connection& conn, const std::string& exported_at) {
  nlohmann::json tables = nlohmann::json::object();
  for (std::string_view table : kUserTables) {
    // The names are this program's own constants, never outside input.
    auto st = conn.prepare("SELECT * FROM " + std::string(table) + " WHERE deleted_at IS NULL");
    if (!st) return fail(st.error());
    const int columns = st->column_count();
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c) names.push_back(st->column_name(c));
    nlohmann::json rows = nlohmann::json::array();
    for (;;) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      nlohmann::json object = nlohmann::json::object();
      for (int c = 0; c < columns; ++c) object[names[c]] = column_value(*st, c);
      rows.push_back(std::move(object));
    }
    tables[std::string(table)] = std::move(rows);
  }
  return nlohmann::json{{"exportedAt", exported_at}, {"format", kExportFormat}, {"tables", std::move(tables)}};
}

std::string serialize_export(const nlohmann::json& document) { return document.dump(2); }

Result<fs::path> data_export(AppState& app) {
  // Read before waiting for the lock: the file's name takes the local day the export was asked
  // for, while exportedAt is read once the lock is held.
  const ClockReading start = app.now();
  nlohmann::json document;
  {
    auto conn = app.db.file.lock_and_check();
    if (!conn) return fail(conn.error());
    const std::string exported_at = format_utc_iso(app.now().utc_ms);
    auto doc = export_document(**conn, exported_at);
    if (!doc) return fail(doc.error());
    document = std::move(*doc);
  }

  const fs::path folder = app.paths.documents_dir;
  if (folder.empty()) return fail(AppError::invalid("Documents folder not found"));
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(AppError::io(ec.message()));

  std::string bytes;
  try {
    bytes = serialize_export(document);
  } catch (const nlohmann::json::exception& e) {
    return fail(AppError::json(e.what()));
  }

  const fs::path target = folder / ("Quillmate export " + format_local_day(start.local) + ".json");
  // A name of its own per export, so two exports of one day never share it.
  const fs::path temp = folder / ("." + target.filename().string() + "." + new_id() + ".tmp");
  {
    std::FILE* f = open_for_writing(temp);
    if (!f) return fail(AppError::io(std::error_code(errno, std::generic_category()).message()));
    // On disk before the rename, so a crash never leaves an empty file where
    // the earlier export was.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && std::fflush(f) == 0 &&
                         sync_file(f);
    // Saved before fclose, which can overwrite errno. The error answered below is the write's if
    // that failed, otherwise the close's.
    const int write_errno = errno;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
      fs::remove(temp, ec);
      return fail(AppError::io(std::error_code(written ? errno : write_errno, std::generic_category()).message()));
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    // Copied first, because the remove below reuses ec and would replace the rename's error.
    const std::string message = ec.message();
    fs::remove(temp, ec);
    return fail(AppError::io(message));
  }
  return target;
}

}  // namespace nilora
