#pragma once
// A file's bytes as one text, for tests that compare files before and after.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace nilora::testing {

// Empty when the file cannot be read.
inline std::string file_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace nilora::testing
