/*
 * Writes held project notes through the project update path, handing store_drafts a callback that
 * reads one project and stores its note.
 */
#include "work/drafts.h"

#include "storage/drafts.h"
#include "work/projects.h"

namespace nilora {

void store_project_note_drafts(AppState& app, ProjectNoteDrafts& drafts) {
  store_drafts<std::string>(app, drafts, "project notes", "work",
                            [](sql::Connection& db, const ClockReading& now, const std::string& id,
                               const std::string& note) -> Result<bool> {
                              auto project = get_project(db, id);
                              if (!project) return fail(project.error());
                              // A project already in the wanted state is left alone, so its
                              // version does not rise.
                              if (project->checkpoint == note && project->next_step.empty()) return false;
                              // Passing the version just read is what lets the note replace newer
                              // stored text.
                              auto saved =
                                  update_project(db, now, id, project->version, ProjectInput{project->name, note, ""});
                              if (!saved) return fail(saved.error());
                              return true;
                            });
}

}  // namespace nilora
