/*
 * Turns a message into a mailto link: trims it, adds the program's version below a separator,
 * makes the line ends "\r\n" and percent-encodes subject and body apart, so no character in them
 * can end a field. A message too long before or after encoding is refused with a sentence, not
 * shortened.
 */
#include "update/feedback.h"

#include "lib/build_config.h"
#include "lib/text.h"

namespace nilora {
namespace {

std::string_view subject_of(FeedbackKind kind) {
  switch (kind) {
    case FeedbackKind::Problem: return "Nilo: a problem";
    case FeedbackKind::Idea: return "Nilo: a feature idea";
    case FeedbackKind::Other: break;
  }
  return "Nilo: feedback";
}

// "\r\n" and "\n" both end up as "\r\n"; a lone "\r" stays as it is.
std::string crlf_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    // The "\r" of a pair is skipped here and put back at its "\n", so "a\r\nb" comes out
    // unchanged, not with a doubled "\r".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace

std::string mailto_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    // Unsigned first: where char is signed, byte 0xC3 would be negative and index before kHex. It
    // becomes "%C3".
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

Result<std::string> feedback_link(FeedbackKind kind, std::string_view message, std::string_view version) {
  const std::string_view trimmed = trim_unicode_whitespace(message);
  if (trimmed.empty()) return fail(AppError::invalid(std::string(kWriteSomething)));
  if (utf8_length(trimmed) > kMaxFeedbackChars) return fail(AppError::invalid(std::string(kTooLongForLink)));
  const std::string body = crlf_line_ends(std::string(trimmed) + "\n\n---\nNilo " + std::string(version));
  std::string link = "mailto:" + std::string(kFeedbackAddress) + "?subject=" + mailto_encode(subject_of(kind)) +
                     "&body=" + mailto_encode(body);
  // The character limit does not bound the link: 1000 three-byte characters pass it but encode to
  // 9000 bytes and are refused here.
  if (link.size() > kMaxMailLinkBytes) return fail(AppError::invalid(std::string(kTooLongForLink)));
  return link;
}

}  // namespace nilora
