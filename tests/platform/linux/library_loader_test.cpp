// The run-time loader against the C library's maths part (libm), which every
// Linux system has, and names no system has.

#include "platform/linux/library_loader.h"

#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>

namespace nilora {
namespace {

struct MathApi {
  double (*cos)(double) = nullptr;
  double (*sqrt)(double) = nullptr;
  double (*absent)(double) = nullptr;  // named only by the case of a missing function
};

TEST(LibraryLoader, FillsTheTableOrNamesWhatIsMissing) {
  using Load = std::function<std::expected<void, std::string>(MathApi&)>;
  struct Case {
    const char* name;
    Load load;
    const char* error;  // how the error begins; null: loads
  };
  const Case cases[] = {
      {"a library found",
       [](MathApi& m) { return load_library({"libm.so.6"}, {{"cos", m.cos}, {"sqrt", m.sqrt}}); }, nullptr},
      {"the second name found",
       [](MathApi& m) {
         return load_library({"libnilora-absent.so.0", "libm.so.6"}, {{"cos", m.cos}, {"sqrt", m.sqrt}});
       },
       nullptr},
      {"no library", [](MathApi& m) { return load_library({"libnilora-absent.so.0"}, {{"cos", m.cos}}); },
       "libnilora-absent.so.0 could not be loaded: "},
      {"none of two",
       [](MathApi& m) {
         return load_library({"libnilora-absent.so.0", "libnilora-absent.so.1"}, {{"cos", m.cos}});
       },
       "libnilora-absent.so.0 or libnilora-absent.so.1 could not be loaded: "},
      {"a function missing",
       [](MathApi& m) {
         return load_library({"libm.so.6"},
                             {{"cos", m.cos}, {"nilora_no_such_function", m.absent}, {"sqrt", m.sqrt}});
       },
       "libm.so.6 lacks nilora_no_such_function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MathApi api;
    const auto loaded = c.load(api);
    if (!c.error) {
      ASSERT_TRUE(loaded.has_value()) << loaded.error();
      ASSERT_NE(api.cos, nullptr);
      ASSERT_NE(api.sqrt, nullptr);
      EXPECT_EQ(api.cos(0.0), 1.0);
      EXPECT_EQ(api.sqrt(16.0), 4.0);
      continue;
    }
    ASSERT_FALSE(loaded.has_value());
    EXPECT_TRUE(loaded.error().starts_with(c.error)) << loaded.error();
    // A table that did not load is left as it was, not half filled.
    EXPECT_EQ(api.cos, nullptr);
    EXPECT_EQ(api.sqrt, nullptr);
    EXPECT_EQ(api.absent, nullptr);
  }
}

}  // namespace
}  // namespace nilora
