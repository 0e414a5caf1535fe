#pragma once
// One running program per user. The first launch holds a lock file and a
// local socket; a later launch tells it to show itself and ends.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>

#include <functional>
#include <memory>

namespace nilora::shell {

class SingleInstance final : public QObject {
  Q_OBJECT
 public:
  SingleInstance();
  ~SingleInstance() override;

  // True when this process is the running instance. False when another one
  // runs; it has then been asked to show itself.
  bool claim();

  // Called on the GUI thread for every later launch. The callback calls
  // `answered` (from any thread) once it has decided what to do; the later
  // launch ends then.
  using Callback = std::function<void(std::function<void()> answered)>;
  void on_second_instance(Callback callback) { callback_ = std::move(callback); }

  // Where a later launch reaches this instance (empty when not listening).
  QString server_name() const;
  // Asks the instance listening at `name` to show itself; true once it answered.
  bool hand_off(const QString& name);

 private:
  QString name_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
  Callback callback_;
};

}  // namespace nilora::shell
