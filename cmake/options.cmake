# The compiler options of the project's own targets, as INTERFACE libraries that each target
# links (PRIVATE), never as global flags:
#   zask_warnings   the warnings, errors with ZASK_WARNINGS_AS_ERRORS
#   zask_sanitize   ASan and UBSan with ZASK_SANITIZE (or ZASK_FUZZ)
#   zask_hardening  what a Debian package is built with, with ZASK_HARDENING
#   zask_static     the static link of the programs, with ZASK_STATIC
#   zask_options    all four
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(ZASK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZASK_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++, "
                        "or use the preset: cmake --preset fuzz); this is ${CMAKE_CXX_COMPILER_ID}")
  endif()
endif()

# A 32-bit system's files and clock as wide as a 64-bit one's: large files (without them,
# readdir fails with EOVERFLOW on a folder whose inode numbers pass 32 bits) and a time_t
# that goes past 2038. For every target, GoogleTest too, so that all agree on the types.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND NOT MSVC)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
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

# With ZASK_STATIC the programs carry every library in them and need no dynamic loader: a
# static PIE where the toolchain makes one (x86-64, arm64), plain static elsewhere (armhf,
# whose C library has no static PIE start files). -static-pie is believed only when a probe
# linked with it has neither an interpreter nor a needed library.
add_library(zask_static INTERFACE)
set(zask_pie ON)
if(ZASK_STATIC)
  if(APPLE OR WIN32)
    message(FATAL_ERROR "ZASK_STATIC is for ELF systems: macOS links no static programs, and the "
                        "Windows build is static already.")
  endif()
  if(NOT DEFINED ZASK_STATIC_PIE)
    set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/zask_static_pie)
    file(WRITE ${probe}/probe.cpp "#include <cstdio>\nint main() { std::puts(\"static\"); }\n")
    try_compile(zask_probe_linked ${probe}/build SOURCES ${probe}/probe.cpp
                COMPILE_DEFINITIONS -fPIE LINK_OPTIONS -static-pie COPY_FILE ${probe}/probe)
    set(zask_probe_static OFF)
    if(zask_probe_linked)
      execute_process(COMMAND ${CMAKE_READELF} -W -l -d ${probe}/probe OUTPUT_VARIABLE zask_probe_elf
                      RESULT_VARIABLE zask_probe_status ERROR_QUIET)
      if(zask_probe_status EQUAL 0 AND NOT zask_probe_elf MATCHES "INTERP|\\(NEEDED\\)")
        set(zask_probe_static ON)
      endif()
    endif()
    set(ZASK_STATIC_PIE ${zask_probe_static} CACHE INTERNAL "Whether -static-pie makes a program without a loader")
  endif()
  # CMake's own PIE flags stay out of it: its -pie would come after -static-pie on the link
  # line and undo it.
  set(zask_pie OFF)
  if(ZASK_STATIC_PIE)
    message(STATUS "Static programs: static PIE")
    target_compile_options(zask_static INTERFACE -fPIE)
    target_link_options(zask_static INTERFACE -static-pie)
  else()
    message(STATUS "Static programs: plain static (no static PIE here)")
    target_link_options(zask_static INTERFACE -static -no-pie)
  endif()
endif()

add_library(zask_hardening INTERFACE)
# The flags of a Debian package, each one where the compiler and linker take it (Apple's
# linker has no -z options, for one); the MinGW-w64 linker makes its programs with address
# randomisation and no-execute data already.
if(ZASK_HARDENING AND NOT MSVC AND NOT WIN32)
  if(zask_pie)
    check_pie_supported()
    set_property(TARGET zask_hardening PROPERTY INTERFACE_POSITION_INDEPENDENT_CODE ON)
  endif()
  target_compile_options(zask_hardening INTERFACE -Wformat -Wformat-security
    # Fortify needs the optimizer; a Debug build would only warn that it is off.
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "ZASK_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
      target_compile_options(zask_hardening INTERFACE ${flag})
    endif()
  endforeach()
  foreach(flag relro now)
    check_linker_flag(CXX LINKER:-z,${flag} ZASK_HAS_z_${flag})
    if(ZASK_HAS_z_${flag})
      target_link_options(zask_hardening INTERFACE LINKER:-z,${flag})
    endif()
  endforeach()
endif()

add_library(zask_options INTERFACE)
target_link_libraries(zask_options INTERFACE zask_warnings zask_sanitize zask_hardening zask_static)
