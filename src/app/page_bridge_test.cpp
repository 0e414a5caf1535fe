// What a page's call hands the core: the argument text as the core reads it,
// whatever the page put into the channel's UTF-16 string.
#include "page_bridge.h"

#include <gtest/gtest.h>

#include "lib/call_args.h"

namespace nilora::shell {
namespace {

TEST(PageBridge, ALoneSurrogateSentPastTheBridgeScriptIsRefusedAsItsEscapeIs) {
  std::string handed;
  PageBridge bridge(
      QStringLiteral("workspace"),
      [&](std::string, std::string args, std::string, std::function<void(bool, std::string)>) { handed = args; },
      [] { return false; }, nullptr);
  QString args = QStringLiteral("{\"text\":\"cut ");
  args += QChar(char16_t(0xD83D));
  args += QStringLiteral("\"}");
  bridge.invoke(1, QStringLiteral("note_capture"), args);
  auto decoded = decode_call_args("note_capture", handed);
  ASSERT_FALSE(decoded.has_value()) << decoded->dump();
  EXPECT_EQ(decoded.error(), "invalid args `text` for command `note_capture`: lone surrogate `\\ud83d` in a string");
}

}  // namespace
}  // namespace nilora::shell
