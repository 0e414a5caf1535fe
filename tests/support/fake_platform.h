#pragma once
// A platform that records instead of showing windows, playing sounds or
// opening addresses. The harness and the tests build one; the core cannot
// tell it from the desktop shell.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pet/state.h"
#include "support/fake_clock.h"
#include "support/fake_context.h"
#include "support/fake_audio.h"
#include "support/fake_desktop.h"
#include "support/fake_desktop_windows.h"
#include "support/fake_frame_clock.h"
#include "support/fake_shell.h"
#include "support/fake_sign_in_start.h"
#include "platform/platform.h"

namespace nilora {

struct RecordedEvent {
  std::string event;
  std::string target;
  nlohmann::json payload;
  std::string text;  // the payload as sent when the sender wrote it as text
};

class FakeEventSink final : public EventSink {
 public:
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override;
  void emit_text(std::string_view event, std::string_view target, std::string_view json_text) override;
  // The events sent since the last take, in sending order.
  std::vector<RecordedEvent> take();
  // The same, each as one "event target payload" line.
  std::vector<std::string> take_lines();

 private:
  std::mutex mutex_;
  std::vector<RecordedEvent> events_;
};

class FakeWindowHost final : public WindowHost {
 public:
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  bool is_visible(std::string_view label) override;
  std::vector<std::string> labels() override;

  // What the harness reports for {"windows":true}.
  nlohmann::json to_json() const;
  // "show LABEL" and "hide LABEL" for every call since the last take, in order.
  std::vector<std::string> take_log();

  // Facilities that later platform interfaces record into.
  void set_pet_position(std::optional<Anchor> a);
  void record_sound(std::string name);
  // A destroyed window leaves the list.
  void forget(std::string_view label);

 private:
  mutable std::mutex mutex_;
  std::map<std::string, bool, std::less<>> visible_{{"pet", false}};
  std::optional<Anchor> pet_position_;
  std::vector<std::string> sounds_;
  std::vector<std::string> log_;
};

class FakeOpener final : public Opener {
 public:
  Status open(std::string_view address) override;
  std::vector<std::string> opened() const;
  // Makes every later open fail (the shell's "no browser" case).
  void set_failing(bool failing);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
  bool failing_ = false;
};

struct FakePlatform {
  FakeClock clock;
  FakeEventSink events;
  FakeWindowHost window_visibility;
  FakeOpener opener;
  FakeContext context;
  FakeShortcutHost shortcuts;
  FakeShellUi shell_hooks;
  FakeSoundStops sound_stops;
  FakeDesktopWindows page_windows{window_visibility};
  FakeAudioOutput audio{clock};
  FakeDesktop pet_desktop;
  FakeFrameClock frames;
  FakeSignInStart sign_in;
  Platform platform{clock, events, window_visibility, opener, &context,
                    ShellServices{&shortcuts, &shell_hooks.attach(page_windows), &sound_stops, &page_windows},
                    &audio, &pet_desktop, &frames, &sign_in};

  // Windows, sounds and opened addresses, as one JSON object.
  nlohmann::json recorded() const;
};

}  // namespace nilora
