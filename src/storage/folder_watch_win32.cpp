// FolderWatch on Windows: none. A file a program has open cannot be replaced,
// moved or deleted there; a copy written over it is seen at the database's
// next use (database_file.h).
#include "storage/folder_watch.h"

namespace nilora {

bool FolderWatch::start(const std::filesystem::path&, std::string, std::function<void()>) { return false; }

void FolderWatch::stop() {}

}  // namespace nilora
