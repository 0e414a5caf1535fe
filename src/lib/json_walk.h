#pragma once
// A walk through a JSON text as the reader meets it (nlohmann's SAX
// interface), reduced to what the walks of src/lib follow: a value has
// ended (any scalar, or an object or array at its close), an object or an
// array opens, one closes. Keys and the reader's fault are each walk's own.

#include <cstddef>

#include <nlohmann/json.hpp>

namespace nilora {

class JsonWalk : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(false); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

 protected:
  virtual bool value() = 0;
  virtual bool open(bool array) = 0;
  // The closed object or array is a value of what holds it.
  virtual bool close() = 0;
};

}  // namespace nilora
