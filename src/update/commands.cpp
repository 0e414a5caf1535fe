/*
 * Registers the commands that check for a newer version, open its download page, name the version
 * and platform, and start a feedback mail. The first two share one wiring: update_check_now puts a
 * newer answer into the remembered memory, and update_open takes the address from there or falls
 * back to the origin's page.
 */
#include "update/commands.h"

#include "lib/build_config.h"
#include "platform/open_external.h"
#include "storage/app_state.h"
#include "update/feedback.h"

namespace nilora {
namespace {

using OJson = nlohmann::ordered_json;

// Failed leaves the switch, so a value without a word of its own also reads as "failed".
std::string_view status_word(UpdateAnswer::Kind kind) {
  switch (kind) {
    case UpdateAnswer::Kind::Newer: return "newer";
    case UpdateAnswer::Kind::Current: return "current";
    case UpdateAnswer::Kind::Failed: break;
  }
  return "failed";
}

}  // namespace

void register_update_commands(CommandTable& table, UpdateWiring wiring) {
  auto w = std::make_shared<UpdateWiring>(std::move(wiring));

  // Unlike the daily check it leaves the scheduler's bookkeeping alone: only
  // a newer version found here is remembered.
  table.add("update_check_now", [w](AppState&, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    const auto feed = w->feed ? w->feed() : nullptr;
    // The shared pointer keeps this feed alive through the check even if another is installed
    // meanwhile. The fetch is over before the memory is locked, so a slow network holds up nobody
    // there.
    const UpdateAnswer answer = check_feed(feed.get(), kAppVersion);
    (void)w->memory([&](UpdateMemory& m) {
      remember_newer_version(m, answer);
      return Status{};
    });
    OJson out = OJson::object();
    out["status"] = status_word(answer.kind);
    out["version"] = answer.kind == UpdateAnswer::Kind::Newer ? OJson(answer.version) : OJson(nullptr);
    return out;
  });

  table.add("update_open", [w](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    // Copied out, so the browser is opened without the memory's lock. If the lock cannot be had,
    // the address stays empty and the fallback is used.
    std::string address;
    (void)w->memory([&](UpdateMemory& m) {
      if (m.latest) address = m.latest->download;
      return Status{};
    });
    if (address.empty()) address = fallback_download(w->origin());
    return to_reply(open_external(app.platform.opener, address, kBrowserFailure));
  });

  table.add("app_version", [](AppState&, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return OJson(std::string(kAppVersion));
  });

  table.add("app_platform", [](AppState&, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return OJson(std::string(kPlatformName));
  });

  table.add("feedback_open_email", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = args.one_of("kind", {"problem", "idea", "other"});
    auto message = args.text("message");
    if (!args.ok()) return refuse(args);
    // The cast needs the words above in the order of FeedbackKind: "idea" is 1, as Idea is.
    auto link = feedback_link(static_cast<FeedbackKind>(*kind), *message, kAppVersion);
    if (!link) return std::unexpected(link.error().message());
    return to_reply(open_external(app.platform.opener, *link, kEmailFailure));
  });
}

}  // namespace nilora
