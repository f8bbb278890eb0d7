# Cross build for 64-bit ARM Linux (arm64: Raspberry Pi 3 and later with a 64-bit system),
# with Debian's g++-aarch64-linux-gnu; the tests run under qemu-user.
#   cmake --preset arm64, or cmake -S . -B b -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ZASK_CROSS_TRIPLET aarch64-linux-gnu)
set(ZASK_DEBIAN_ARCHITECTURE arm64)
set(ZASK_QEMU_PROGRAM qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
