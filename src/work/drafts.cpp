#include "work/drafts.h"

#include <cstdio>

#include "work/projects.h"

namespace nilora {

void store_project_note_drafts(AppState& app, ProjectNoteDrafts& drafts) {
  auto held = drafts.take_all();
  if (held.empty()) return;
  bool any = false;
  {
    auto conn = app.db.conn.lock();
    if (!conn) {
      std::fprintf(stderr, "unsaved project notes not stored: %s\n", conn.error().message().c_str());
      return;
    }
    sql::Connection& db = **conn;
    const ClockReading now = app.now();
    for (const auto& [id, note] : held) {
      auto project = get_project(db, id);
      if (!project) {
        if (project.error().kind() != AppError::Kind::NotFound)
          std::fprintf(stderr, "unsaved project notes not stored: %s\n", project.error().message().c_str());
        continue;
      }
      if (project->checkpoint == note && project->next_step.empty()) continue;
      if (auto saved = update_project(db, now, id, project->version, ProjectInput{project->name, note, ""}); !saved)
        std::fprintf(stderr, "unsaved project notes not stored: %s\n", saved.error().message().c_str());
      else
        any = true;
    }
  }
  if (any) emit_changed(app, "work");
}

}  // namespace nilora
