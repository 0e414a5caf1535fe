#pragma once
// Feedback by e-mail: the program sends nothing itself; it prepares a mail
// link to the feedback address that the user's own mail program opens.

#include <string>
#include <string_view>

#include "lib/error.h"

namespace nilora {

enum class FeedbackKind { Problem, Idea, Other };

// Every byte but ASCII letters, digits and "-._~" becomes "%XX" (upper case).
std::string mailto_encode(std::string_view text);

// The finished link for the message, or the sentence the page shows.
Result<std::string> feedback_link(FeedbackKind kind, std::string_view message, std::string_view version);

inline constexpr std::string_view kWriteSomething = "Write a few words first";
inline constexpr std::string_view kTooLongForLink = "That message is too long for an email link. Copy it instead";
inline constexpr size_t kMaxFeedbackChars = 1000;
inline constexpr size_t kMaxMailLinkBytes = 2000;

}  // namespace nilora
