// libFuzzer target: nilora-harness's line handling (the line parser, then
// the real dispatcher and commands on a real database in a folder of its own).
// The harness's own source is built in here, its `main` renamed, so the
// target always runs the lines exactly as the harness does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#define main nilora_harness_main
#include "../../src/harness/main.cpp"
#undef main

namespace {

struct Target {
  FakePlatform fake;
  std::unique_ptr<App> app;
  std::filesystem::path folder;

  Target() {
    folder = std::filesystem::temp_directory_path() / ("nilora-fuzz-line-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    fake.clock.set_local(*nilora::parse_local_datetime("2025-01-06T09:00"), 0);
    nilora::SetupOptions setup;
    setup.start_background = false;
    setup.workers = 2;
    auto made = App::setup(fake.platform, nilora::AppPaths{folder / "data", folder / "docs"}, setup);
    if (!made) {
      std::fprintf(stderr, "fuzz: setup failed: %s\n", made.error().message().c_str());
      std::abort();
    }
    app = std::move(*made);
    // The answers are not what is checked; a crash, a hang or a leak is.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Never destroyed: the core's own statics go first at exit, and the
  // process ends anyway.
  static Target& target = *new Target;
  std::string text(reinterpret_cast<const char*>(data), size);
  // One line at a time, as the harness reads them.
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    serve_line(*target.app, target.fake, text.substr(start, end - start));
    start = end + 1;
  }
  return 0;
}
