#pragma once
// Opening a system library while the program runs, rather than with it, and
// filling a table of its functions. The libraries opened this way (libpulse,
// GIO, libcurl) each bring a dozen or more of their own, whose loading every
// start would pay before the program's first line; opened here, each costs
// only the feature that uses it, when it first does. A library opened here is
// never closed: its users call it until the process ends, and some keep
// state in it for that long (libcurl's global state, GObject's registered
// types).
//
// load_library() is handed each function by its name in the library and the
// field that gets its address:
//
//   struct Api { int (*open_thing)(const char*) = nullptr; };
//   Api api;
//   auto loaded = load_library({"libthing.so.1"}, {{"thing_open", api.open_thing}});
//
// The fields are filled only when the library and every function are found;
// otherwise all of them stay as they were and the error says which library
// did not load or which function it lacks.
//
// A table of the program's lists its functions once, in an X-macro, and
// names each field after its function, typed from the library's header;
// load_once() loads it at the first call:
//
//   #define THING_FUNCTIONS(X) X(thing_open) X(thing_close)
//   struct ThingApi {
//     THING_FUNCTIONS(NILORA_LIBRARY_FIELD)
//     std::expected<void, std::string> loaded;
//   };
//   const ThingApi& thing() {
//     return load_once<ThingApi>([](ThingApi& table) {
//       return load_library({"libthing.so.1"}, {THING_FUNCTIONS(NILORA_LIBRARY_ENTRY)});
//     });
//   }

#include <expected>
#include <initializer_list>
#include <string>
#include <type_traits>

namespace nilora {

// One function of a table: its name in the library and the field its
// address goes to.
class LibraryFunction {
 public:
  template <class F>
    requires std::is_function_v<F>
  LibraryFunction(const char* name, F*& field)
      : name_(name), field_(&field), assign_([](void* field, void* address) {
          *static_cast<F**>(field) = reinterpret_cast<F*>(address);
        }) {}

  const char* name() const { return name_; }
  void assign(void* address) const { assign_(field_, address); }

 private:
  const char* name_;
  void* field_;
  void (*assign_)(void* field, void* address);
};

// Opens the first of `sonames` that loads and fills every field of
// `functions` from it. The error is one sentence for the log: "<soname> could
// not be loaded: <the system's reason>" when none loads (the sonames joined
// by " or "), "<soname> lacks <function>" for the first function missing.
std::expected<void, std::string> load_library(std::initializer_list<const char*> sonames,
                                              std::initializer_list<LibraryFunction> functions);

// A field of a table, named and typed after the library's function `name`.
#define NILORA_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;
// The function `name` for load_library(), filling the field of that name of
// the table in reach named `table`.
#define NILORA_LIBRARY_ENTRY(name) {#name, table.name},

// The table `Table`, loaded at the first call (from any thread; the others
// wait for it) and kept for the process: `load(table)` fills it and answers
// whether it loaded, which goes to `table.loaded`. One `load` a table: the
// table is kept per `Load` type, as each lambda is a type of its own.
template <class Table, class Load>
const Table& load_once(Load load) {
  static const Table table = [&] {
    Table t;
    t.loaded = load(t);
    return t;
  }();
  return table;
}

}  // namespace nilora
