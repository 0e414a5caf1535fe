# Embeds migrations/NNNN_name.sql into the storage layer as the built-in migration
# list. The number before the first underscore is the version. Editing, adding
# or removing a file re-runs this step on the next build.

file(GLOB NILORA_MIGRATION_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/migrations/*.sql)
list(SORT NILORA_MIGRATION_FILES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${NILORA_MIGRATION_FILES})

set(_entries "")
set(_texts "")
set(_index 0)
set(_last_version 0)
foreach(_file ${NILORA_MIGRATION_FILES})
  get_filename_component(_name ${_file} NAME)
  if(NOT _name MATCHES "^([0-9]+)_[A-Za-z0-9_]+\\.sql$")
    message(FATAL_ERROR "migration file name must be NNNN_words.sql: ${_name}")
  endif()
  math(EXPR _version "${CMAKE_MATCH_1}")
  if(_version LESS_EQUAL _last_version)
    message(FATAL_ERROR "migration versions must rise: ${_name}")
  endif()
  set(_last_version ${_version})
  file(READ ${_file} _sql)
  string(FIND "${_sql}" ")nilora_sql\"" _clash)
  if(NOT _clash EQUAL -1)
    message(FATAL_ERROR "migration text contains the embedding delimiter: ${_name}")
  endif()
  string(APPEND _texts "constexpr char kMigration${_index}[] = R\"nilora_sql(${_sql})nilora_sql\";\n")
  string(APPEND _entries "    {${_version}, std::string_view(kMigration${_index}, sizeof(kMigration${_index}) - 1)},\n")
  math(EXPR _index "${_index} + 1")
endforeach()

set(_generated ${CMAKE_BINARY_DIR}/generated/migrations_embedded.cpp)
set(_content "// Generated from migrations/*.sql by cmake/migrations.cmake; do not edit.
#include \"storage/migrations.h\"

#include <array>

namespace nilora {
namespace {
${_texts}
constexpr std::array<Migration, ${_index}> kMigrations = {{
${_entries}}};
}  // namespace

std::span<const Migration> builtin_migrations() { return kMigrations; }

}  // namespace nilora
")
file(CONFIGURE OUTPUT ${_generated} CONTENT "${_content}" @ONLY)
target_sources(nilora_storage PRIVATE ${_generated})
