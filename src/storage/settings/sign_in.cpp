/*
 * Turns two settings into one on/off answer and passes it to the platform's sign-in facility. At
 * start-up the record comes from the database; otherwise the caller hands it in, and the patch
 * test tells whether a change concerns the entry.
 */
#include "storage/settings/sign_in.h"

#include <cstdio>

#include "storage/settings/store.h"

namespace nilora {

bool wants_start_at_sign_in(const Prefs& prefs) { return prefs.onboarded && prefs.autostart; }

bool names_sign_in_setting(const nlohmann::json& patch) {
  return patch.contains(setting_name(&Prefs::onboarded)) || patch.contains(setting_name(&Prefs::autostart));
}

Status follow_sign_in_setting(AppState& app, const Prefs& prefs) {
  SignInStart* facility = app.platform.sign_in;
  if (!facility) return {};
  auto r = facility->set_enabled(wants_start_at_sign_in(prefs));
  if (!r) std::fprintf(stderr, "start at sign-in: %s\n", r.error().message().c_str());
  return r;
}

void follow_stored_sign_in_setting(AppState& app) {
  if (!app.platform.sign_in) return;
  // The lambda ends the connection's scope, and with it the lock, before the facility is called.
  Result<Prefs> prefs = [&]() -> Result<Prefs> {
    auto conn = app.db.file.lock_and_check();
    if (!conn) return fail(conn.error());
    return load_settings(**conn);
  }();
  if (!prefs) {
    std::fprintf(stderr, "start at sign-in: settings unreadable: %s\n", prefs.error().message().c_str());
    return;
  }
  (void)follow_sign_in_setting(app, *prefs);
}

}  // namespace nilora
