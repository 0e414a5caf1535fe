#include "page_bridge.h"

#include "framework_permissions.h"
#include "lib/call_args.h"

namespace nilora::shell {

namespace {
QString refusal(const char* operation, const QString& label) {
  return QStringLiteral("%1 not allowed for window %2").arg(QLatin1String(operation), label);
}
}  // namespace

PageBridge::PageBridge(QString label, Dispatch dispatch, Drag drag, QObject* parent)
    : QObject(parent), label_(std::move(label)), dispatch_(std::move(dispatch)), drag_(std::move(drag)) {}

void PageBridge::deliver(const QString& name, const QString& payload_json) {
  if (listening_.contains(name)) Q_EMIT event(name, payload_json);
}

void PageBridge::answer(int id, bool ok, const QString& text) { Q_EMIT replied(id, ok, text); }

void PageBridge::invoke(int id, const QString& command, const QString& args_json) {
  // Refused by its length alone, before it is copied or read on this thread,
  // which hands in every page's calls and draws the windows. A text of more
  // UTF-16 units than the limit's bytes is longer still in UTF-8.
  if (static_cast<size_t>(args_json.size()) > kMaxCallArgsBytes) {
    answer(id, false, QString::fromStdString(call_too_large_text(command.left(64).toStdString())));
    return;
  }
  // Program commands carry no permission check: every page may send any.
  QPointer<PageBridge> self(this);
  // A lone surrogate is kept as its escape, refused as a page's escaped one is.
  const std::u16string_view args16(reinterpret_cast<const char16_t*>(args_json.utf16()),
                                   static_cast<size_t>(args_json.size()));
  dispatch_(command.toStdString(), call_text_from_utf16(args16), label_.toStdString(),
            [self, id](bool ok, std::string text) {
              // Called on the GUI thread by the dispatcher's queue.
              if (self) self->answer(id, ok, QString::fromStdString(text));
            });
}

QString PageBridge::listen(const QString& name) {
  if (!framework_allowed("event.listen", label_.toStdString())) return refusal("event.listen", label_);
  listening_.insert(name);
  return {};
}

QString PageBridge::unlisten(const QString& name) {
  if (!framework_allowed("event.unlisten", label_.toStdString())) return refusal("event.unlisten", label_);
  listening_.remove(name);
  return {};
}

QString PageBridge::startDragging() {
  if (!framework_allowed("window.start_dragging", label_.toStdString()))
    return refusal("window.start_dragging", label_);
  // A window manager that cannot move windows leaves it where it is; the page
  // has nothing to do about that, so it is not reported as a failure.
  if (drag_) drag_();
  return {};
}

QString PageBridge::startResizeDragging() {
  if (!framework_allowed("window.start_resize_dragging", label_.toStdString()))
    return refusal("window.start_resize_dragging", label_);
  if (resize_) resize_();
  return {};
}

QString PageBridge::close() {
  if (!framework_allowed("window.close", label_.toStdString())) return refusal("window.close", label_);
  if (close_) close_();
  return {};
}

QString PageBridge::giveFocusBack() {
  if (!framework_allowed("window.give_focus_back", label_.toStdString()))
    return refusal("window.give_focus_back", label_);
  // A window that has not the focus, or a user's window that is gone, leaves
  // the focus where it is: nothing the page could act on.
  if (give_focus_back_) give_focus_back_();
  return {};
}

void PageBridge::request_save(std::function<void()> answered) {
  const int token = next_token_++;
  save_answers_.insert(token, std::move(answered));
  Q_EMIT saveRequested(token);
}

void PageBridge::saved(int token) {
  auto answered = save_answers_.take(token);
  if (answered) answered();
}

}  // namespace nilora::shell
