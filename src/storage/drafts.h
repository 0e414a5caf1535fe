#pragma once
// The way out's storing of what a draft store holds (lib/drafts.h), the same
// for every feature that keeps drafts.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "lib/drafts.h"
#include "storage/app_state.h"

namespace nilora {

// Takes every held draft and, under the connection lock with one clock
// reading, hands each to `store_one`, which answers whether it wrote (false:
// the stored words are the same already, or what the draft belongs to is
// gone, NotFound) or the failure. A failure is reported on standard error as
// "unsaved `what` not stored: " and the others still go; "data://changed"
// with `scope` follows once when anything was written. Call once no command
// runs any more.
template <class Words>
void store_drafts(AppState& app, Drafts<Words>& drafts, std::string_view what, std::string_view scope,
                  const std::function<Result<bool>(sql::Connection&, const ClockReading&, const std::string& id,
                                                    const Words&)>& store_one) {
  auto held = drafts.take_all();
  if (held.empty()) return;
  auto report = [&](const AppError& e) {
    std::fprintf(stderr, "unsaved %.*s not stored: %s\n", static_cast<int>(what.size()), what.data(),
                 e.message().c_str());
  };
  bool any = false;
  {
    auto conn = app.db.file.lock_and_check();
    if (!conn) return report(conn.error());
    const ClockReading now = app.now();
    for (const auto& [id, words] : held) {
      auto wrote = store_one(**conn, now, id, words);
      if (!wrote && wrote.error().kind() != AppError::Kind::NotFound) report(wrote.error());
      if (wrote && *wrote) any = true;
    }
  }
  if (any) emit_changed(app, scope);
}

}  // namespace nilora
