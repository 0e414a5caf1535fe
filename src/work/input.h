#pragma once
// Strict readers of the record arguments `input`: an unknown key, a missing
// required key or a value of the wrong type fails while the arguments are
// decoded, naming the key, before any program code runs.

#include <optional>

#include "lib/args.h"
#include "work/daily.h"
#include "work/projects.h"
#include "work/tasks.h"

namespace nilora {

std::optional<ProjectInput> read_project_input(Args& args, std::string_view key);
std::optional<TaskInput> read_task_input(Args& args, std::string_view key);
std::optional<PlanInput> read_plan_input(Args& args, std::string_view key);

}  // namespace nilora
