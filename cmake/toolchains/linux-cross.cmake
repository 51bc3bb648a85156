# Shared part of the cross toolchains: Debian's cross compiler for ORV_CROSS_ARCH, its sysroot,
# the target's libraries from Debian's packages for that architecture, and qemu user mode as the
# emulator that ctest and test discovery run the programs through.
#
# ORV_TARGET_ROOT (cache variable or environment) is where the target packages live: "/" when
# they are installed beside the native ones (multiarch: /usr/lib/<triplet>), or a directory they
# were unpacked into (.ci/target-libs prints which). Unset, "/" is taken when the target's libc is
# installed there, else the cross sysroot alone (then the tests that need ICU are not built and
# those that need glibc's gconv modules skip). ORV_CROSS_PREFIX may name a further prefix, such
# as GoogleTest built for the target from /usr/src/googletest.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${ORV_CROSS_ARCH})
set(ORV_CROSS_TRIPLET ${ORV_CROSS_ARCH}-linux-gnu)
set(CMAKE_LIBRARY_ARCHITECTURE ${ORV_CROSS_TRIPLET})
set(CMAKE_C_COMPILER ${ORV_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ORV_CROSS_TRIPLET}-g++)
set(ORV_CROSS_SYSROOT /usr/${ORV_CROSS_TRIPLET})
# This toolchain by absolute path, for builds that the tests configure themselves (the cache
# keeps CMAKE_TOOLCHAIN_FILE as the command line gave it, perhaps relative).
set(ORV_CROSS_TOOLCHAIN_FILE ${CMAKE_CURRENT_LIST_DIR}/${ORV_CROSS_ARCH}-linux-gnu.cmake)

# The compiler checks run this file again in a fresh project: hand them the root.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORV_TARGET_ROOT ORV_CROSS_PREFIX)
if(NOT ORV_TARGET_ROOT AND DEFINED ENV{ORV_TARGET_ROOT})
  set(ORV_TARGET_ROOT $ENV{ORV_TARGET_ROOT})
endif()
if(NOT ORV_TARGET_ROOT AND EXISTS /usr/lib/${ORV_CROSS_TRIPLET}/libc.so.6)
  set(ORV_TARGET_ROOT /)
endif()
if(NOT ORV_CROSS_PREFIX AND DEFINED ENV{ORV_CROSS_PREFIX})
  set(ORV_CROSS_PREFIX $ENV{ORV_CROSS_PREFIX})
endif()
set(ORV_TARGET_ROOT "${ORV_TARGET_ROOT}" CACHE PATH "Where the target's Debian packages live (/ for multiarch)")

set(CMAKE_FIND_ROOT_PATH ${ORV_CROSS_SYSROOT} ${ORV_CROSS_PREFIX})
if(ORV_TARGET_ROOT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${ORV_TARGET_ROOT})
  # ICU's libraries name their siblings (libicudata) and the target's libstdc++; the linker
  # resolves those in the target's library directory.
  string(REGEX REPLACE "/$" "" _orv_root "${ORV_TARGET_ROOT}")
  set(_orv_libdirs "${_orv_root}/usr/lib/${ORV_CROSS_TRIPLET}")
  foreach(kind EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -Wl,-rpath-link,${_orv_libdirs}")
  endforeach()
  # pkg-config answers for the target, and paths it gives lie under the root.
  set(ENV{PKG_CONFIG_LIBDIR} "${_orv_root}/usr/lib/${ORV_CROSS_TRIPLET}/pkgconfig:${_orv_root}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${_orv_root}")
  # The target's loader, libc and gconv modules come from the root: qemu resolves absolute
  # paths there first (for "/" that is the real path, where multiarch put them).
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${ORV_CROSS_ARCH} -L ${ORV_TARGET_ROOT})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${ORV_CROSS_ARCH} -L ${ORV_CROSS_SYSROOT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
