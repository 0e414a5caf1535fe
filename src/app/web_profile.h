#pragma once
// The web profile every page window shares: its storage in our data folder,
// no way out to other sites or files, the app scheme and the page bridge's
// script in every page.

#include <filesystem>

class QObject;
class QWebEngineProfile;

namespace nilora::shell {

// Made on the GUI thread; `parent` owns the profile and its scheme handler.
QWebEngineProfile* make_web_profile(const std::filesystem::path& data_dir, QObject* parent);

}  // namespace nilora::shell
