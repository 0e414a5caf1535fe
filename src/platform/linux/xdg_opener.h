#pragma once
// Hands web addresses and mail links to the desktop's own programs through
// xdg-open. Which addresses may be opened is decided by the caller.

#include <chrono>
#include <string>

#include "platform/platform.h"

namespace nilora {

class XdgOpener final : public Opener {
 public:
  // `program` is looked up on PATH; tests hand in a script of their own.
  explicit XdgOpener(std::string program = "xdg-open", std::chrono::milliseconds wait = std::chrono::seconds(5))
      : program_(std::move(program)), wait_(wait) {}
  Status open(std::string_view address) override;

 private:
  std::string program_;
  std::chrono::milliseconds wait_;
};

}  // namespace nilora
