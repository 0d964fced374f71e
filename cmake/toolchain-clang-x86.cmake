# 32-bit x86 Linux as toolchain-linux-x86.cmake, with clang: the fuzz build
# (Debian's clang ships the i386 fuzzer and sanitizer runtimes in
# libclang-rt-14-dev).
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-linux-x86.cmake)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
