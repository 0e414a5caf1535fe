/*
 * Asks the shell for per-user folders and turns its answers into paths or framework errors.
 * app_paths builds on the two lookups and treats them differently: one is required, the other
 * optional.
 */
#include "platform/windows/known_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>

#include "platform/windows/wide_text.h"

namespace nilora::win {
namespace {

Result<std::filesystem::path> known_folder(const KNOWNFOLDERID& id, const char* what) {
  PWSTR raw = nullptr;
  // KF_FLAG_DONT_VERIFY: a folder the user deleted is still named, and made
  // again by whoever writes into it.
  const HRESULT hr = SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &raw);
  if (FAILED(hr) || !raw) {
    if (raw) CoTaskMemFree(raw);
    return fail(AppError::framework(std::string("no ") + what + " folder: " +
                                    system_message(static_cast<unsigned long>(hr))));
  }
  // The path copies the text, so the shell's buffer, which the caller must release with
  // CoTaskMemFree, can go at once.
  std::filesystem::path folder(raw);
  CoTaskMemFree(raw);
  if (folder.empty() || !folder.is_absolute())
    return fail(AppError::framework(std::string("no ") + what + " folder"));
  return folder;
}

}  // namespace

Result<std::filesystem::path> roaming_app_data_folder() {
  return known_folder(FOLDERID_RoamingAppData, "application-data");
}

Result<std::filesystem::path> documents_folder() { return known_folder(FOLDERID_Documents, "Documents"); }

Result<AppPaths> app_paths() {
  auto data = roaming_app_data_folder();
  if (!data) return fail(data.error());
  AppPaths paths;
  paths.data_dir = *data / kAppIdentifier;
  // A failed lookup is dropped here and documents_dir keeps its default value; only the
  // application-data error is passed on.
  if (auto documents = documents_folder()) paths.documents_dir = *documents;
  return paths;
}

}  // namespace nilora::win
