# The host author's kit, laid out by `cmake --install`:
#   include/gifflt/frame/  host_records.h (every record, code and flag) and kernel_library.h
#   lib/ and bin/          the plug-in, the kernel library, gifpage
#   lib/cmake/gifflt/      the package file of find_package(gifflt)
#   share/gifflt/example/  a short host and its project file
include(CMakePackageConfigHelpers)

install(TARGETS gifflt pixkern gifpage RUNTIME DESTINATION bin LIBRARY DESTINATION lib)
if(WIN32)
  install(FILES ${CMAKE_BINARY_DIR}/lib/libgifflt_imports.a ${CMAKE_BINARY_DIR}/lib/libpixkern_imports.a
          DESTINATION lib)
endif()
# gifpage has no run path: it loads the kernel and the plug-in by their full
# paths, from beside it in the build folder and from lib/ beside its bin/
# once installed.
install(FILES frame/host_records.h frame/kernel_library.h DESTINATION include/gifflt/frame)

write_basic_package_version_file(${CMAKE_BINARY_DIR}/gifflt-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/gifflt-config.cmake ${CMAKE_BINARY_DIR}/gifflt-config-version.cmake DESTINATION lib/cmake/gifflt)
