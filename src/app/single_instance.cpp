#include "single_instance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>

#include <unistd.h>

namespace nilora::shell {

namespace {
constexpr char kHello[] = "show\n";

// The lock and the socket live in the user's private runtime folder: in the
// shared temporary folder another user could put a file or socket of that
// name first and keep the program from ever starting, or take its hand-off.
QString instance_path() {
  const QString name = QStringLiteral("nilora-%1").arg(::getuid());
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return QDir(runtime.isEmpty() ? QDir::tempPath() : runtime).filePath(name);
}
}  // namespace

SingleInstance::SingleInstance() : name_(instance_path()) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

bool SingleInstance::claim() {
  // The lock file decides who runs (a crashed holder's lock is taken over);
  // the socket only carries the request to show.
  lock_ = std::make_unique<QLockFile>(name_ + QStringLiteral(".lock"));
  lock_->setStaleLockTime(0);
  if (!lock_->tryLock(0)) {
    if (hand_off(name_) || lock_->error() == QLockFile::LockFailedError) return false;
    // No lock file can be made there at all and nobody answered: running
    // unguarded beats never starting.
    std::fprintf(stderr, "single instance: cannot make the lock file %s; starting without it\n",
                 qUtf8Printable(lock_->fileName()));
  }
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(name_);  // a socket left by a crashed run
  if (!server_->listen(name_)) {
    std::fprintf(stderr, "single instance: cannot listen on %s: %s\n", qUtf8Printable(name_),
                 qUtf8Printable(server_->errorString()));
    return true;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // The new process's arguments and folder are not used.
        if (!socket->readAll().contains('\n')) return;
        // The new process ends once we hang up: by then our answer is decided.
        QPointer<QLocalSocket> guard(socket);
        auto hang_up = [this, guard] {
          QMetaObject::invokeMethod(
              this, [guard] { if (guard) guard->disconnectFromServer(); }, Qt::QueuedConnection);
        };
        if (callback_)
          callback_(std::move(hang_up));
        else
          hang_up();
      });
    }
  });
  return true;
}

QString SingleInstance::server_name() const {
  return server_ && server_->isListening() ? server_->fullServerName() : QString();
}

bool SingleInstance::hand_off(const QString& name) {
  // The running instance may still be starting: give it a few seconds to listen.
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 5000) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(500)) {
      socket.write(kHello);
      socket.waitForBytesWritten(1000);
      socket.waitForDisconnected(1000);
      return true;
    }
    QThread::msleep(100);
  }
  std::fprintf(stderr, "single instance: the running program did not answer\n");
  return false;
}

}  // namespace nilora::shell
