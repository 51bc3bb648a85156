# Cross build for aarch64 Linux (Debian cross compiler, tests under qemu-aarch64).
set(ORV_CROSS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
