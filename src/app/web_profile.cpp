/*
 * Builds the persistent web engine profile: storage paths, restricted page settings, the handler
 * for the app's own scheme, and a bridge script put into each page's main frame. Start-up marks
 * time the profile's creation and the end of the set-up.
 */
#include "web_profile.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include "app_scheme.h"
#include "startup_marks.h"

namespace nilora::shell {

namespace {

// Both scripts share one function scope, so the bootstrap sees what the channel library declares
// while the page's global scope stays clear of it. If either resource fails to open, the source is
// empty.
QString bridge_script_source() {
  QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QFile boot(QStringLiteral(":/nilora/bridge_bootstrap.js"));
  if (!channel.open(QIODevice::ReadOnly) || !boot.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral("(function () {\n") + QString::fromUtf8(channel.readAll()) + QStringLiteral("\n") +
         QString::fromUtf8(boot.readAll()) + QStringLiteral("\n})();\n");
}

}  // namespace

QWebEngineProfile* make_web_profile(const std::filesystem::path& data_dir, QObject* parent) {
  auto* profile = new QWebEngineProfile(QStringLiteral("nilora"), parent);
  startup_mark("web-profile");
  // Local storage (shared by every window) lives in our own data folder.
  profile->setPersistentStoragePath(QString::fromStdString((data_dir / "webview").string()));
  profile->setCachePath(QString::fromStdString((data_dir / "webview" / "cache").string()));
  profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile->setSpellCheckEnabled(false);
  auto* s = profile->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);

  // The profile does not own its handler, so the parent has to keep it alive.
  profile->installUrlSchemeHandler(kAppScheme, new AppSchemeHandler(parent));

  QWebEngineScript script;
  script.setName(QStringLiteral("nilora-bridge"));
  script.setSourceCode(bridge_script_source());
  // Runs before the page's own scripts, so the bridge is there when they start.
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Page scripts share this world; in an isolated one they could not see the bridge's objects.
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  profile->scripts()->insert(script);
  startup_mark("bridge-script");
  return profile;
}

}  // namespace nilora::shell
