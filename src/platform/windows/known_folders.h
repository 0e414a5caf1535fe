#pragma once
// The per-user folders of Windows that the program keeps its files in: the
// roaming application-data folder (the database, its backups) and Documents
// (the export).

#include <filesystem>

#include "lib/error.h"
#include "storage/app_state.h"

namespace nilora::win {

// Names the program's own folder inside the roaming application-data folder.
inline constexpr char kAppIdentifier[] = "com.tarnwell.app";

// The known folders as the shell reports them; a folder the system cannot
// name is a framework error.
Result<std::filesystem::path> roaming_app_data_folder();
Result<std::filesystem::path> documents_folder();

// The folders start-up hands the core. Without an application-data folder
// the program cannot start (the framework error); without a Documents folder
// it starts all the same, and the export answers "Documents folder not found".
Result<AppPaths> app_paths();

}  // namespace nilora::win
