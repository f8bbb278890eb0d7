# What both ARM toolchain files share: Debian's cross compiler for ZASK_CROSS_TRIPLET, the
# target's libraries under /usr/TRIPLET, and qemu-user to run the target's programs (the
# tests, and the check of a package) on this machine. The toolchain file sets the triplet,
# the processor, the Debian architecture and the qemu program first.
set(CMAKE_SYSTEM_NAME Linux)

find_program(CMAKE_CXX_COMPILER NAMES ${ZASK_CROSS_TRIPLET}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${ZASK_CROSS_TRIPLET}-gcc)

set(CMAKE_FIND_ROOT_PATH /usr/${ZASK_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The target's dynamic loader and libraries are found under the same root.
find_program(ZASK_QEMU ${ZASK_QEMU_PROGRAM})
if(ZASK_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZASK_QEMU} -L /usr/${ZASK_CROSS_TRIPLET})
endif()
