# 32-bit Windows programs (the operators' first machines): cmake -DCMAKE_TOOLCHAIN_FILE=this file.
set(QX_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include("${CMAKE_CURRENT_LIST_DIR}/MinGW.cmake")
