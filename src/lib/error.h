#pragma once
// The one error type of the native side. Its message text is the whole failure
// contract with the pages: a failed command answers exactly `message()`.

#include <expected>
#include <string>
#include <utility>

namespace nilora {

class AppError {
 public:
  enum class Kind { Db, Io, Json, Framework, Poisoned, Invalid, NotFound };

  static AppError db(std::string detail) { return {Kind::Db, std::move(detail)}; }
  static AppError io(std::string detail) { return {Kind::Io, std::move(detail)}; }
  static AppError json(std::string detail) { return {Kind::Json, std::move(detail)}; }
  static AppError framework(std::string detail) { return {Kind::Framework, std::move(detail)}; }
  static AppError poisoned() { return {Kind::Poisoned, {}}; }
  // `sentence` is always a fixed text chosen by the detecting code, never built at run time.
  static AppError invalid(std::string sentence) { return {Kind::Invalid, std::move(sentence)}; }
  static AppError not_found() { return {Kind::NotFound, {}}; }

  Kind kind() const { return kind_; }
  // The wrapped layer's own description (Db, Io, Json, Framework) or the Invalid sentence.
  const std::string& detail() const { return detail_; }

  // What a failed command answers.
  std::string message() const;
  // Diagnostic form for logs only: `Db("...")`, `Poisoned`, ...
  std::string diagnostic() const;

  bool operator==(const AppError&) const = default;

 private:
  AppError(Kind k, std::string d) : kind_(k), detail_(std::move(d)) {}
  Kind kind_;
  std::string detail_;
};

template <class T>
using Result = std::expected<T, AppError>;
using Status = std::expected<void, AppError>;

inline std::unexpected<AppError> fail(AppError e) { return std::unexpected(std::move(e)); }

}  // namespace nilora
