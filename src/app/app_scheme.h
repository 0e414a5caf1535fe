#pragma once
// The app scheme: serves the embedded front end to our own windows under the
// origin nilo://app. Nothing of the front end is read from disk.

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace nilora::shell {

inline constexpr char kAppScheme[] = "nilo";
inline constexpr char kAppHost[] = "app";

// Must run before the QApplication is created.
void register_app_scheme();

QUrl app_url(const QString& page);          // "pet.html" -> nilo://app/pet.html
bool is_app_origin(const QUrl& url);        // nilo://app/...

class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace nilora::shell
