#pragma once
// Every write command the crash loop exercises, in one table: how to make a
// random valid call from what is stored, and what the call leaves stored.
// A new feature's write commands join by adding rows here (and, for a new
// table, an entity reader in crash_loop.cpp).

#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nilora::reliability {

using nlohmann::json;

// What the loop expects stored, by entity key ("reminder:ID", "pref:KEY");
// null means absent. Every key ever written stays, so a deleted row that
// comes back is noticed.
struct Model {
  std::map<std::string, json> entities;
  int serial = 0;  // makes every text unique

  std::vector<std::string> live(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : entities) {
      if (!value.is_null() && key.starts_with(prefix)) out.push_back(key.substr(prefix.size()));
    }
    return out;
  }
};

using Rng = std::mt19937_64;

struct WriteCommand {
  const char* name;
  int weight;
  // The call's arguments, or nullopt when there is nothing to act on.
  std::function<std::optional<json>(Model&, Rng&)> make;
  // Applies the call to the model. `answer` is the acknowledged answer, or
  // null for a call the kill cut off (whose effect may or may not be stored).
  std::function<void(Model&, const json& args, const json& answer)> apply;
};

namespace detail {

inline std::optional<std::string> pick(const std::vector<std::string>& from, Rng& rng) {
  if (from.empty()) return std::nullopt;
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}

inline json reminder_entity(const std::string& text, const std::string& status, int cleared, int snoozed,
                            int skipped) {
  return {{"text", text}, {"status", status}, {"listCleared", cleared}, {"snoozed", snoozed}, {"skipped", skipped}};
}

inline void from_answer(Model& m, const json& r) {
  if (!r.is_object() || !r.contains("id")) return;
  m.entities["reminder:" + r["id"].get<std::string>()] =
      reminder_entity(r["text"], r["status"], 0, 0, 0);
}

// Changes a stored reminder, when the model has it.
inline void change(Model& m, const json& id, const std::function<void(json&)>& edit) {
  auto it = m.entities.find("reminder:" + id.get<std::string>());
  if (it != m.entities.end() && !it->second.is_null()) edit(it->second);
}

inline std::string next_text(Model& m) { return "crash loop note " + std::to_string(++m.serial); }

}  // namespace detail

inline const std::vector<WriteCommand>& write_commands() {
  using namespace detail;
  static const std::vector<WriteCommand> table = {
      {"reminder_create", 6,
       [](Model& m, Rng& rng) -> std::optional<json> {
         json args = {{"text", next_text(m)}, {"due", "2030-01-07T10:00"}};
         if (rng() % 2) args["afterCall"] = rng() % 2 == 0;
         return args;
       },
       [](Model& m, const json&, const json& answer) { from_answer(m, answer); }},
      {"reminders_create_batch", 2,
       [](Model& m, Rng& rng) -> std::optional<json> {
         json items = json::array();
         const int n = 1 + static_cast<int>(rng() % 8);
         for (int i = 0; i < n; ++i) items.push_back({{"text", next_text(m)}, {"due", "2030-01-08T11:00"}});
         return json{{"items", items}};
       },
       [](Model& m, const json&, const json& answer) {
         if (answer.is_array())
           for (const auto& r : answer) from_answer(m, r);
       }},
      {"reminder_update", 3,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}, {"text", next_text(m)}, {"due", "2030-02-01T09:30"}, {"repeat", nullptr}};
       },
       [](Model& m, const json& args, const json&) {
         change(m, args["id"], [&](json& e) {
           e["text"] = args["text"];
           e["status"] = "active";
           e["listCleared"] = 0;
         });
       }},
      {"reminder_complete", 3,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}};
       },
       [](Model& m, const json& args, const json&) {
         change(m, args["id"], [](json& e) {
           e["status"] = "done";
           e["listCleared"] = 0;
         });
       }},
      {"reminder_undo_complete", 2,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}};
       },
       [](Model& m, const json& args, const json&) {
         change(m, args["id"], [](json& e) {
           if (e["status"] != "done") return;
           e["status"] = "active";
           e["listCleared"] = 0;
         });
       }},
      {"reminder_snooze", 2,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}, {"minutes", 1 + rng() % 120}};
       },
       [](Model& m, const json& args, const json&) {
         change(m, args["id"], [](json& e) {
           e["status"] = "active";
           e["listCleared"] = 0;
           e["snoozed"] = e["snoozed"].get<int>() + 1;
         });
       }},
      {"reminder_dismiss", 1,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}};
       },
       [](Model& m, const json& args, const json&) {
         change(m, args["id"], [](json& e) { e["skipped"] = e["skipped"].get<int>() + 1; });
       }},
      {"reminders_clear_list", 1,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"ids", {*id}}};
       },
       [](Model& m, const json& args, const json&) {
         for (const auto& id : args["ids"]) change(m, id, [](json& e) { e["listCleared"] = 1; });
       }},
      {"reminder_delete", 3,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return json{{"id", *id}};
       },
       [](Model& m, const json& args, const json&) { m.entities["reminder:" + args["id"].get<std::string>()] = nullptr; }},
      {"reminders_delete_batch", 1,
       [](Model& m, Rng& rng) -> std::optional<json> {
         auto live = m.live("reminder:");
         if (live.size() < 2) return std::nullopt;
         std::shuffle(live.begin(), live.end(), rng);
         live.resize(std::min<size_t>(live.size(), 1 + rng() % 5));
         return json{{"ids", live}};
       },
       [](Model& m, const json& args, const json&) {
         for (const auto& id : args["ids"]) m.entities["reminder:" + id.get<std::string>()] = nullptr;
       }},
      {"prefs_set", 4,
       [](Model&, Rng& rng) -> std::optional<json> {
         static const char* keys[] = {"onboarded", "reducedMotion", "roam", "voiceEnabled", "actionSounds"};
         return json{{"patch", {{keys[rng() % 5], rng() % 2 == 0}}}};
       },
       [](Model& m, const json& args, const json&) {
         for (const auto& [key, value] : args["patch"].items()) m.entities["pref:" + key] = value;
       }},
      {"data_delete_all", 0,  // rare: weighted by the loop itself
       [](Model&, Rng&) -> std::optional<json> { return json::object(); },
       [](Model& m, const json&, const json&) {
         for (auto& [key, value] : m.entities) value = nullptr;
       }},
  };
  return table;
}

}  // namespace nilora::reliability
