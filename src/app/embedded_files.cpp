/*
 * Looks up and unpacks the front end's files from the constant table and blob linked into the
 * program. resolve_request_path turns a request path into a table key, embedded_file finds a key
 * by binary search and decompresses its slice of the blob, and content_type_for goes by the
 * extension alone, without asking the table. Nothing is cached, so no call depends on an earlier
 * one.
 */
#include "embedded_files.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

namespace nilora::shell {

namespace {

const EmbeddedEntry* find(std::string_view path) {
  const EmbeddedEntry* begin = kEmbeddedEntries;
  const EmbeddedEntry* end = kEmbeddedEntries + kEmbeddedCount;
  // The binary search needs the table sorted in the byte order that string_view compares by; in
  // another order, keys that are present would be missed.
  const EmbeddedEntry* it = std::lower_bound(
      begin, end, path, [](const EmbeddedEntry& e, std::string_view key) { return std::string_view(e.path) < key; });
  if (it == end || std::string_view(it->path) != path) return nullptr;
  return it;
}

std::string_view extension_of(std::string_view path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a folder name starts no extension: in "/assets.d/noext" the last dot comes before the
  // last slash, so the result is empty.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return path.substr(dot + 1);
}

}  // namespace

std::optional<std::string> embedded_file(std::string_view path) {
  const EmbeddedEntry* e = find(path);
  if (!e) return std::nullopt;
  std::string out(e->raw_size, '\0');
  std::size_t size = out.size();
  if (e->raw_size == 0) return out;
  // size goes in as the room in out and comes back as the bytes written, so a stream shorter than
  // raw_size is refused too.
  const auto status = BrotliDecoderDecompress(e->size, kEmbeddedBlob + e->offset, &size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || size != out.size()) return std::nullopt;
  return out;
}

bool has_embedded_file(std::string_view path) { return find(path) != nullptr; }

std::vector<std::string_view> embedded_paths() {
  std::vector<std::string_view> out;
  out.reserve(kEmbeddedCount);
  for (std::size_t i = 0; i < kEmbeddedCount; ++i) out.emplace_back(kEmbeddedEntries[i].path);
  return out;
}

std::optional<std::string> resolve_request_path(std::string_view decoded_path) {
  std::string key(decoded_path);
  // "/pet" misses as it stands and matches as "/pet.html"; "/" tries "/.html" and "//index.html",
  // so it never reaches a key "/index.html".
  if (has_embedded_file(key)) return key;
  if (has_embedded_file(key + ".html")) return key + ".html";
  if (has_embedded_file(key + "/index.html")) return key + "/index.html";
  return std::nullopt;
}

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes{{
      {"html", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"json", "application/json"},
      {"png", "image/png"},
      {"svg", "image/svg+xml"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"ttf", "font/ttf"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},
  }};
  const auto ext = extension_of(path);
  for (const auto& [e, type] : kTypes)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace nilora::shell
