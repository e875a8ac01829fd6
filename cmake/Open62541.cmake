# open62541 1.4 lives in a project-local prefix (scripts/install-deps.sh). Only its headers are
# used at build time; the library is opened at run time, so nothing links it.
set(ZR_OPEN62541_PREFIX "${CMAKE_SOURCE_DIR}/.deps/open62541" CACHE PATH "open62541 prefix")
set(ZR_OPEN62541_LIBDIR "${ZR_OPEN62541_PREFIX}/usr/lib/x86_64-linux-gnu")
if(EXISTS "${ZR_OPEN62541_PREFIX}/usr/include/open62541/client.h")
  add_library(zr_open62541_headers INTERFACE)
  add_library(zr::open62541_headers ALIAS zr_open62541_headers)
  # SYSTEM: the library's own headers are not ours to keep warning-free.
  target_include_directories(zr_open62541_headers SYSTEM INTERFACE "${ZR_OPEN62541_PREFIX}/usr/include")
  file(GLOB ZR_OPEN62541_RUNTIME
       "${ZR_OPEN62541_LIBDIR}/libopen62541.so*" "${ZR_OPEN62541_LIBDIR}/libmbed*.so*")
else()
  message(WARNING "open62541 prefix not found at ${ZR_OPEN62541_PREFIX}: run scripts/install-deps.sh")
endif()

# Copies the library and its mbedtls libraries beside a program.
function(zr_copy_open62541_beside target)
  if(NOT ZR_OPEN62541_RUNTIME)
    return()
  endif()
  # The library is opened by full path; the loader finds its mbedtls libraries beside the program
  # only through the program's DT_RPATH (a RUNPATH does not reach a library's own dependencies).
  set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH "$ORIGIN")
  set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN")
  target_link_options(${target} PRIVATE "LINKER:--disable-new-dtags")
  foreach(lib ${ZR_OPEN62541_RUNTIME})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${lib} $<TARGET_FILE_DIR:${target}>/
      VERBATIM)
  endforeach()
endfunction()
