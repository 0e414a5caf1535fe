/*
 * Words an AppError by its kind, once for the page and once for the logs. Both switches name every
 * Kind and have no default, so the return after each serves only a value outside the enum.
 */
#include "lib/error.h"

namespace nilora {

std::string AppError::message() const {
  switch (kind_) {
    case Kind::Db: return "database error: " + detail_;
    case Kind::Io: return "file error: " + detail_;
    case Kind::Json: return "data error: " + detail_;
    case Kind::Framework: return "window error: " + detail_;
    case Kind::Poisoned: return "database is busy after an earlier crash";
    // No prefix, since the detail is already the whole sentence; Poisoned and NotFound carry none
    // and use fixed texts.
    case Kind::Invalid: return detail_;
    case Kind::NotFound: return "not found";
  }
  return detail_;
}

std::string AppError::diagnostic() const {
  switch (kind_) {
    case Kind::Db: return "Db(" + detail_ + ")";
    case Kind::Io: return "Io(" + detail_ + ")";
    case Kind::Json: return "Json(" + detail_ + ")";
    case Kind::Framework: return "Framework(" + detail_ + ")";
    case Kind::Poisoned: return "Poisoned";
    case Kind::Invalid: return "Invalid(\"" + detail_ + "\")";
    case Kind::NotFound: return "NotFound";
  }
  return detail_;
}

}  // namespace nilora
