/*
 * Keeps shortcut registrations, interface requests and sound stops in memory under one mutex per
 * object. The shortcut host holds two views: the log has every change asked for, refused ones
 * included, while the registered list has only what is in force. The shell UI joins its own sticky
 * labels with those of an attached DesktopWindows, which it calls before taking its own lock.
 * Attach that object before other threads use the UI, since the pointer is read without the lock.
 */
#pragma once
// Recording stand-ins for the shell facilities of platform/shell.h, for tests
// and the harness. Each records what it was asked, in order, and can be told
// to refuse.

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace nilora {

class FakeShortcutHost final : public ShortcutHost {
 public:
  Status register_combination(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    log_.push_back("register " + c.text());
    // Compared by text, so refuse() must be given the spelling that text() returns. A combination
    // registered before the refusal was set stays registered.
    if (refused_.contains(c.text())) return fail(AppError::framework("shortcut refused: " + c.text()));
    // Registering twice succeeds but leaves one entry, so a single unregister removes it.
    if (!contains(c)) registered_.push_back(c);
    return {};
  }
  Status unregister_combination(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    log_.push_back("unregister " + c.text());
    // Removing a combination that is not registered still succeeds.
    std::erase(registered_, c);
    return {};
  }
  bool is_registered(const KeyCombination& c) override {
    std::lock_guard lock(mutex_);
    return contains(c);
  }
  Status unregister_all() override {
    std::lock_guard lock(mutex_);
    log_.push_back("unregister all");
    registered_.clear();
    return {};
  }

  std::string limit() const override {
    std::lock_guard lock(mutex_);
    return limit_;
  }

  // Test controls.
  void refuse(const std::string& text) {
    std::lock_guard lock(mutex_);
    refused_.insert(text);
  }
  void set_limit(std::string limit) {
    std::lock_guard lock(mutex_);
    limit_ = std::move(limit);
  }
  // Registered combinations as canonical texts, in registration order.
  std::vector<std::string> registered() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : registered_) out.push_back(c.text());
    return out;
  }
  std::vector<std::string> take_log() {
    std::lock_guard lock(mutex_);
    // Clears the log only; the registered combinations stay.
    return std::exchange(log_, {});
  }

 private:
  // Call with mutex_ held. It must not lock by itself, since the callers already hold this
  // non-recursive mutex.
  bool contains(const KeyCombination& c) const {
    return std::find(registered_.begin(), registered_.end(), c) != registered_.end();
  }
  mutable std::mutex mutex_;
  std::vector<KeyCombination> registered_;
  std::set<std::string> refused_;
  std::vector<std::string> log_;
  std::string limit_;
};

class FakeShellUi final : public ShellUi {
 public:
  void apply_language(std::string_view language) override {
    std::lock_guard lock(mutex_);
    languages_.emplace_back(language);
  }
  std::vector<std::string> sticky_windows() override {
    std::vector<std::string> out;
    // Asked before mutex_ is taken, so this lock is never held while the other object does its
    // work.
    if (desktop_) out = desktop_->labels_with_prefix("sticky-");
    std::lock_guard lock(mutex_);
    // Desktop labels come first and each label appears once: sticky-1 from the desktop and
    // sticky-2, sticky-1 from here give sticky-1, sticky-2.
    for (const auto& label : sticky_)
      if (std::find(out.begin(), out.end(), label) == out.end()) out.push_back(label);
    return out;
  }
  Status destroy_window(std::string_view label) override {
    // The result is dropped on purpose: the request is recorded and reported as done even if the
    // desktop refuses, and the label may then still be listed by the desktop.
    if (desktop_ && desktop_->exists(label)) (void)desktop_->destroy(label);
    std::lock_guard lock(mutex_);
    destroyed_.emplace_back(label);
    std::erase(sticky_, std::string(label));
    return {};
  }
  // The page windows whose sticky notes this lists too.
  FakeShellUi& attach(DesktopWindows& desktop) {
    // Not owned: the desktop must outlive every later call here. Returning the object lets
    // FakePlatform attach it inside an initializer.
    desktop_ = &desktop;
    return *this;
  }

  void set_quiet_mode_check(bool on) override {
    std::lock_guard lock(mutex_);
    quiet_check_ = on;
  }
  // The quiet-mode check item as last set; none when never set.
  std::optional<bool> quiet_mode_check() const {
    std::lock_guard lock(mutex_);
    return quiet_check_;
  }

  void open_sticky(const std::string& label) {
    std::lock_guard lock(mutex_);
    sticky_.push_back(label);
  }
  std::vector<std::string> languages() const {
    std::lock_guard lock(mutex_);
    return languages_;
  }
  std::vector<std::string> destroyed() {
    std::lock_guard lock(mutex_);
    return destroyed_;
  }

 private:
  mutable std::mutex mutex_;
  DesktopWindows* desktop_ = nullptr;
  std::vector<std::string> sticky_;
  std::vector<std::string> languages_;
  std::vector<std::string> destroyed_;
  std::optional<bool> quiet_check_;
};

// Both kinds of stop share one log, so their relative order is kept. take_log() empties it; log()
// copies it, which lets a report be made without using it up.
class FakeSoundStops final : public SoundStops {
 public:
  void stop_voice_clip() override {
    std::lock_guard lock(mutex_);
    log_.push_back("voice");
  }
  void stop_all_sounds() override {
    std::lock_guard lock(mutex_);
    log_.push_back("all");
  }
  std::vector<std::string> take_log() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }
  std::vector<std::string> log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> log_;
};

}  // namespace nilora
