# The compiler options of the project's own targets, as INTERFACE libraries that each target
# links (PRIVATE), never as global flags:
#   zask_warnings   the warnings, errors with ZASK_WARNINGS_AS_ERRORS
#   zask_sanitize   ASan and UBSan with ZASK_SANITIZE (or ZASK_FUZZ)
#   zask_hardening  what a Debian package is built with, with ZASK_HARDENING
#   zask_options    all three
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

if(ZASK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZASK_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++, "
                        "or use the preset: cmake --preset fuzz); this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
endif()

add_library(zask_warnings INTERFACE)
if(MSVC)
  target_compile_options(zask_warnings INTERFACE /W4 $<$<BOOL:${ZASK_WARNINGS_AS_ERRORS}>:/WX>)
else()
  target_compile_options(zask_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<BOOL:${ZASK_WARNINGS_AS_ERRORS}>:-Werror>)
endif()

add_library(zask_sanitize INTERFACE)
if(ZASK_SANITIZE OR ZASK_FUZZ)
  target_compile_options(zask_sanitize INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(zask_sanitize INTERFACE -fsanitize=address,undefined)
endif()
if(ZASK_FUZZ)
  # Only the project's libraries carry the coverage that guides the fuzzer: the targets'
  # own checks would otherwise steer it, and slow it down.
  target_compile_options(zask_sanitize INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,STATIC_LIBRARY>:-fsanitize=fuzzer-no-link>)
endif()

add_library(zask_hardening INTERFACE)
if(ZASK_HARDENING AND NOT MSVC)
  check_pie_supported()
  set_property(TARGET zask_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
  target_compile_options(zask_hardening INTERFACE
    -fstack-protector-strong -Wformat -Wformat-security
    # Fortify needs the optimizer; a Debug build would only warn that it is off.
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "ZASK_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      target_compile_options(zask_hardening INTERFACE ${flag})
    endif()
  endforeach()
  target_link_options(zask_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

add_library(zask_options INTERFACE)
target_link_libraries(zask_options INTERFACE zask_warnings zask_sanitize zask_hardening)
