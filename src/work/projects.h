#pragma once
// Projects: at most 100 live ones; deleting one keeps its tasks, which lose
// their project but keep their version, so an open task editor stays current.
//
// Every operation takes the connection its caller has locked and, where it
// writes, the one clock reading of the call; none locks or sends an event.

#include <optional>
#include <string>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"
#include "work/records.h"

namespace nilora {

inline constexpr int64_t kProjectLimit = 100;

struct ProjectInput {
  std::string name;
  std::string checkpoint;
  std::string next_step;
};

// The live project, or "not found".
Result<WorkProject> get_project(sql::Connection& db, const std::string& id);
// No id passes; an id must name a live project ("not found" otherwise).
Status require_project(sql::Connection& db, const std::optional<std::string>& project_id);

Result<WorkProject> create_project(sql::Connection& db, const ClockReading& now, std::string_view name);
Result<WorkProject> update_project(sql::Connection& db, const ClockReading& now, const std::string& id,
                                   int64_t version, const ProjectInput& input);
Status delete_project(sql::Connection& db, const std::string& id, int64_t version);

}  // namespace nilora
