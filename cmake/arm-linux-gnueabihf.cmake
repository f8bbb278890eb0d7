# Cross build for 32-bit ARM Linux with hardware floating point (Debian's armhf, ARMv7: a
# Raspberry Pi 2 or later on a 32-bit system), with Debian's g++-arm-linux-gnueabihf; the
# tests run under qemu-user.
#   cmake --preset armhf, or cmake -S . -B b -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(ZASK_CROSS_TRIPLET arm-linux-gnueabihf)
set(ZASK_DEBIAN_ARCHITECTURE armhf)
set(ZASK_QEMU_PROGRAM qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
