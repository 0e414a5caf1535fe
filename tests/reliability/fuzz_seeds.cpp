// Writes the fuzz targets' seed corpora from the malformed-call table:
//   nilora-fuzz-seeds DIR   -> DIR/args/NNN (argument payloads), DIR/lines/NNN (harness lines)

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "malformed_cases.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: nilora-fuzz-seeds DIR\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path dir = argv[1];
  fs::create_directories(dir / "args");
  fs::create_directories(dir / "lines");
  int n = 0;
  auto put = [&](const fs::path& sub, const std::string& text) {
    char name[16];
    std::snprintf(name, sizeof name, "%04d", n++);
    std::ofstream(dir / sub / name, std::ios::binary) << text;
  };
  for (const auto& c : nilora::reliability::malformed_cases()) {
    if (c.args.size() > 4096) continue;  // the huge cases are kept out of the corpus
    put("args", c.args);
    put("lines", "{\"call\":" + nlohmann::json(c.command).dump() + ",\"args\":" + c.args + "}");
  }
  for (const char* line : {R"({"tick":true})", R"({"clock":"2025-01-06T10:00:00"})", R"({"advance":60})",
                           R"({"context":{"micInUse":true,"idleSeconds":5}})", R"({"windows":true})",
                           R"({"commands":true})", R"({"call":"pet_state","args":{},"window":"pet"})"})
    put("lines", line);
  return 0;
}
