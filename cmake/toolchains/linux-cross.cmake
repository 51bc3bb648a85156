# Shared part of the cross toolchains: Debian's cross compiler for ORV_CROSS_ARCH, its sysroot,
# and qemu user mode as the emulator that ctest and test discovery run the programs through.
# ORV_CROSS_PREFIX (cache variable or environment) names where GoogleTest built for the target
# is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ORV_CROSS_ARCH})
set(CMAKE_C_COMPILER ${ORV_CROSS_ARCH}-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER ${ORV_CROSS_ARCH}-linux-gnu-g++)
set(ORV_CROSS_SYSROOT /usr/${ORV_CROSS_ARCH}-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${ORV_CROSS_SYSROOT} $ENV{ORV_CROSS_PREFIX} ${ORV_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${ORV_CROSS_ARCH} -L ${ORV_CROSS_SYSROOT})
