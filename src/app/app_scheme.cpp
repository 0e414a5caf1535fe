#include "app_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "embedded_files.h"
#include "startup_marks.h"

namespace nilora::shell {

void register_app_scheme() {
  QWebEngineUrlScheme scheme(kAppScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure: pages get a secure context like any https page. CORS-enabled: the
  // module scripts that Vite emits are fetched in CORS mode from their own origin.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl app_url(const QString& page) {
  QUrl url;
  url.setScheme(kAppScheme);
  url.setHost(kAppHost);
  const qsizetype hash = page.indexOf('#');
  url.setPath("/" + (hash < 0 ? page : page.left(hash)));
  if (hash >= 0) url.setFragment(page.mid(hash + 1));
  return url;
}

bool is_app_origin(const QUrl& url) {
  return url.scheme() == kAppScheme && url.host() == kAppHost && url.port() == -1 && url.userInfo().isEmpty();
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  if (job->requestMethod() != "GET") {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QUrl url = job->requestUrl();
  if (!is_app_origin(url)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  const std::string path = url.path(QUrl::FullyDecoded).toStdString();
  if (path == "/pet.html") startup_mark("pet-page-request");
  const auto key = resolve_request_path(path);
  auto bytes = key ? embedded_file(*key) : std::nullopt;
  if (!bytes) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* buffer = new QBuffer;
  buffer->setData(QByteArray::fromStdString(*bytes));
  buffer->open(QIODevice::ReadOnly);
  // The engine reads the device until the job goes away; the device is ours.
  connect(job, &QObject::destroyed, buffer, &QObject::deleteLater);
  const auto type = content_type_for(*key);
  job->reply(QByteArray(type.data(), static_cast<qsizetype>(type.size())), buffer);
}

}  // namespace nilora::shell
