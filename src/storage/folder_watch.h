#pragma once
// Tells at once of something put at one name in a folder, on a thread of its
// own: the data folder's database file replaced, made anew, or written or
// changed by another program. A name only deleted or moved away is not told:
// the program writes its database back at its next use, not in the middle of
// a removal of the whole folder. What the system offers for that is its own:
// folder_watch_posix.cpp (inotify) and folder_watch_win32.cpp (nothing: an
// open file cannot be replaced or moved there, and the use of the database
// looks at its file all the same).

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace nilora {

class FolderWatch {
 public:
  FolderWatch() = default;
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  ~FolderWatch() { stop(); }

  // From now on `changed` runs on the watch's thread after each event that
  // names `name` in `folder` (made, moved there, closed after a write, its
  // times or permissions changed). Answers false, and watches nothing, where
  // the system offers no watch.
  bool start(const std::filesystem::path& folder, std::string name, std::function<void()> changed);
  // Ends the watch and waits for a `changed` under way. Not from `changed`.
  void stop();

 private:
  std::thread thread_;
  int events_fd_ = -1;
  int wake_fd_ = -1;
};

}  // namespace nilora
