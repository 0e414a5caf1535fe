#pragma once
// The front end carried inside the executable: one read-only table of
// Brotli-compressed files keyed by their served path, plus the content
// security policy that every page carries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nilora::shell {

struct EmbeddedEntry {
  const char* path;  // served path, starting with "/"
  std::uint32_t offset;
  std::uint32_t size;      // compressed
  std::uint32_t raw_size;  // decompressed
};

// Written by nilora-embed at build time; entries sorted by path in byte order.
extern const unsigned char* const kEmbeddedBlob;
extern const EmbeddedEntry kEmbeddedEntries[];
extern const std::size_t kEmbeddedCount;
extern const char* const kScriptHashes[];
extern const std::size_t kScriptHashCount;
extern const char* const kContentPolicy;

// The decompressed bytes of the file at `path`, freshly each time; nothing when
// the table has no such key or the bytes do not decompress to their size.
std::optional<std::string> embedded_file(std::string_view path);
bool has_embedded_file(std::string_view path);
std::vector<std::string_view> embedded_paths();

// The table key that answers a request path that is already percent-decoded:
// the path itself, else with ".html", else with "/index.html".
std::optional<std::string> resolve_request_path(std::string_view decoded_path);

// The content type sent with a file, chosen by its extension.
std::string_view content_type_for(std::string_view path);

}  // namespace nilora::shell
