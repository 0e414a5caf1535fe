#pragma once
// Handing a web address or a mail link to the user's own programs. Only the
// two kinds of address the program itself makes are let through: https
// addresses and mail links to the program's feedback address.

#include <string_view>

#include "lib/build_config.h"  // kFeedbackAddress
#include "lib/error.h"
#include "platform/platform.h"

namespace nilora {

// The callers' sentences.
inline constexpr std::string_view kBrowserFailure = "Couldn't open your browser";
inline constexpr std::string_view kEmailFailure = "Couldn't open your email app";

// True for "https://" followed by a host and printable ASCII without spaces,
// and for "mailto:" + kFeedbackAddress with an optional query of encoded
// fields. Everything else (other schemes, file paths, options, white space,
// control characters) is refused.
bool is_openable_address(std::string_view address);

// Opens the address and answers once the system has answered. Any failure,
// a refused address included, is AppError::invalid(failure_message).
Status open_external(Opener& opener, std::string_view address, std::string_view failure_message);

}  // namespace nilora
