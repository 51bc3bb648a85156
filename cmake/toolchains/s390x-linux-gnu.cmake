# Cross build for s390x Linux (Debian cross compiler, tests under qemu-s390x).
set(ORV_CROSS_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
