#include "storage/app_state.h"

#include "lib/events.h"

namespace nilora {

void emit_changed(AppState& app, std::string_view scope) {
  try {
    app.platform.events.emit(kChangedEvent, "*", nlohmann::json(std::string(scope)));
  } catch (...) {
    // A lost announcement costs a page one refresh; the change is stored.
  }
}

}  // namespace nilora
