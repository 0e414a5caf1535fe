# Warnings of the project's own code are errors with GCC (the compiler of the
# Linux and the mingw-w64 builds), so a build that warns never lands.
# -DNILORA_WARNINGS_AS_ERRORS=OFF turns that off for a compiler that warns
# about more than GCC 12 does.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(nilora_werror_default ON)
else()
  set(nilora_werror_default OFF)
endif()
option(NILORA_WARNINGS_AS_ERRORS "Fail the build on a warning of the project's own code" ${nilora_werror_default})
if(NILORA_WARNINGS_AS_ERRORS)
  add_compile_options(-Werror)
endif()
