#pragma once
// Words typed into an open editor that are not stored yet, by the id of what
// they belong to. A page hands every change here at once (memory only), while
// its visible autosave keeps its own rhythm; every way the program ends
// stores what is held, the display's loss included, when no page can be asked
// anything any more (each feature stores its own: notes/drafts.h,
// work/drafts.h).
//
// Each draft carries a number that only grows (the page's wall clock in
// microseconds, shared by every window): an id keeps the draft with the
// highest, so calls that workers run out of order never put older words over
// newer ones. A save lets go of every draft it is newer than, whatever words
// it holds, and keeps the highest number seen, so an older draft arriving
// after it is still refused. A page's save carries the number of the words it
// sends; a save without one is newer than every draft that came before it.
//
// The lock is a leaf: taken with or without Db::file held, never around
// anything else.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nilora {

template <class Words>
class Drafts {
 public:
  // Kept unless `id` holds a draft numbered `seq` or higher.
  void hold(const std::string& id, int64_t seq, Words words) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = held_.try_emplace(id);
    if (!fresh && it->second.seq >= seq) return;
    it->second.seq = seq;
    it->second.words = std::move(words);
  }
  // A save of `id` has stored its words: the held draft goes when the save is
  // numbered at least as high as it (or carries no number), or when `same`
  // says the stored words are its words. Drafts numbered up to the save's
  // number are refused from now on.
  void stored(const std::string& id, std::optional<int64_t> seq, const std::function<bool(const Words&)>& same) {
    std::lock_guard lock(mutex_);
    auto [it, fresh] = held_.try_emplace(id);
    Draft& draft = it->second;
    if (draft.words && (!seq || draft.seq <= *seq || same(*draft.words))) draft.words.reset();
    if (seq && *seq > draft.seq) draft.seq = *seq;
    if (fresh && !seq) held_.erase(it);
  }
  // What `id` belonged to is gone.
  void forget(std::string_view id) {
    std::lock_guard lock(mutex_);
    if (auto it = held_.find(id); it != held_.end()) held_.erase(it);
  }
  // Every held draft, which this store no longer holds. Their numbers stay,
  // as after a save: the way out stores twice, and an older draft a worker
  // runs between the two must not come back over the words stored first.
  std::vector<std::pair<std::string, Words>> take_all() {
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::string, Words>> out;
    for (auto& [id, draft] : held_) {
      if (!draft.words) continue;
      out.emplace_back(id, std::move(*draft.words));
      draft.words.reset();
    }
    return out;
  }

 private:
  struct Draft {
    int64_t seq = 0;
    std::optional<Words> words;  // none once stored
  };
  std::mutex mutex_;
  std::map<std::string, Draft, std::less<>> held_;
};

}  // namespace nilora
