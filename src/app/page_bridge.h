#pragma once
// One per window: the object a page reaches through the web channel. Commands
// go to the core's dispatcher (which runs them on its worker pool); replies and
// events come back on the GUI thread, in the order they were queued.

#include <QObject>
#include <QPointer>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <string>

namespace nilora {
class App;
}

namespace nilora::shell {

class PageBridge final : public QObject {
  Q_OBJECT
 public:
  // `dispatch` hands a command to the core and calls `reply` exactly once, on
  // the GUI thread, with the answer or the failure text.
  using Dispatch = std::function<void(std::string name, std::string args_json, std::string window,
                                      std::function<void(bool ok, std::string text)> reply)>;
  using Drag = std::function<bool()>;

  PageBridge(QString label, Dispatch dispatch, Drag drag, QObject* parent);
  void set_drag(Drag drag) { drag_ = std::move(drag); }
  void set_resize_drag(Drag resize) { resize_ = std::move(resize); }
  void set_close(Drag close) { close_ = std::move(close); }
  void set_give_focus_back(Drag give) { give_focus_back_ = std::move(give); }

  // GUI thread only. Asks the page to store what the user typed; `answered`
  // runs once the page has done so (never when the page does not answer).
  void request_save(std::function<void()> answered);

  const QString& label() const { return label_; }

  // GUI thread only. Sends the event when the page listens to it.
  void deliver(const QString& event, const QString& payload_json);
  // GUI thread only. Answers call `id` (also used by the dispatch's reply).
  void answer(int id, bool ok, const QString& text);

  Q_INVOKABLE void invoke(int id, const QString& command, const QString& args_json);
  Q_INVOKABLE QString listen(const QString& event);
  Q_INVOKABLE QString unlisten(const QString& event);
  Q_INVOKABLE QString startDragging();
  Q_INVOKABLE QString startResizeDragging();
  // A close request for this window, as if from the window manager.
  Q_INVOKABLE QString close();
  // What the user opened in this window has closed: the keyboard goes back
  // to the window they worked in before, when this window has it.
  Q_INVOKABLE QString giveFocusBack();
  Q_INVOKABLE void saved(int token);

 Q_SIGNALS:
  void replied(int id, bool ok, const QString& text);
  void event(const QString& name, const QString& payload_json);
  void saveRequested(int token);

 private:
  QString label_;
  Dispatch dispatch_;
  Drag drag_;
  Drag resize_;
  Drag close_;
  Drag give_focus_back_;
  QSet<QString> listening_;
  int next_token_ = 1;
  QHash<int, std::function<void()>> save_answers_;
};

}  // namespace nilora::shell
