# The cross build for Windows, part one (included from the top CMakeLists.txt when WIN32): what the
# Linux build finds on the system. The mingw compilers must not see /usr/include, so the two headers
# the core needs from there (ibase.h, fmt) are copied into a staging folder of the build tree; fmt's
# compiled part is built once from its headers (FmtLibrary.cpp). No OpenSSL, no iconv, no client library to link: Windows has its own digest and
# code pages, and the client library is loaded at run time.
set(QX_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where firebird-dev's ibase.h and libfmt-dev's fmt/ are")
set(QX_STAGING_INCLUDE_DIR "${CMAKE_BINARY_DIR}/staging/include")
foreach(header ibase.h fmt/format.h)
  if(NOT EXISTS "${QX_HOST_INCLUDE_DIR}/${header}")
    message(FATAL_ERROR "Нет ${QX_HOST_INCLUDE_DIR}/${header}: установите firebird-dev и libfmt-dev "
                        "(tools/install_deps.sh).")
  endif()
endforeach()
# ibase.h includes only stddef.h and inttypes.h, which mingw has.
configure_file("${QX_HOST_INCLUDE_DIR}/ibase.h" "${QX_STAGING_INCLUDE_DIR}/ibase.h" COPYONLY)
file(COPY "${QX_HOST_INCLUDE_DIR}/fmt" DESTINATION "${QX_STAGING_INCLUDE_DIR}")

add_library(qxfmt STATIC "${CMAKE_CURRENT_LIST_DIR}/FmtLibrary.cpp")
target_include_directories(qxfmt SYSTEM PUBLIC "${QX_STAGING_INCLUDE_DIR}")
add_library(fmt::fmt ALIAS qxfmt)
set(FBCLIENT_INCLUDE_DIR "${QX_STAGING_INCLUDE_DIR}")

# The Windows side of the system interface: CNG for MD5, the version record of a DLL.
set(QX_SYSTEM_LIBRARIES bcrypt version shell32)

# Windows 7 and later; the wide (W) functions throughout; std::min and std::max left alone.
add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 UNICODE _UNICODE NOMINMAX)
