#include "platform/linux/library_loader.h"

#include <dlfcn.h>

#include <vector>

namespace nilora {

std::expected<void, std::string> load_library(std::initializer_list<const char*> sonames,
                                              std::initializer_list<LibraryFunction> functions) {
  void* lib = nullptr;
  std::string tried;
  std::string why = "no library named";
  for (const char* soname : sonames) {
    // Local: the functions are reached through the table only, and nothing
    // else in the process binds to them by accident.
    lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (lib) {
      tried = soname;
      break;
    }
    if (!tried.empty()) tried += " or ";
    tried += soname;
    const char* error = dlerror();
    why = error ? error : "unknown reason";
  }
  if (!lib) return std::unexpected(tried + " could not be loaded: " + why);

  // Every address first, so that a library lacking one fills no field.
  std::vector<void*> addresses;
  addresses.reserve(functions.size());
  for (const LibraryFunction& f : functions) {
    void* address = dlsym(lib, f.name());
    if (!address) return std::unexpected(tried + " lacks " + f.name());
    addresses.push_back(address);
  }
  size_t i = 0;
  for (const LibraryFunction& f : functions) f.assign(addresses[i++]);
  return {};
}

}  // namespace nilora
