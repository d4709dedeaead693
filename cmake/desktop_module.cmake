# The desktop module: a small C library against GTK 3 (src/ui/desktop/module)
# built as a shared object and embedded in the program, which writes it to
# an anonymous memory file and loads it when a display is reachable
# (src/ui/desktop/module_loader.cpp). The program itself never links GTK, so
# it still needs nothing but the C library. Without GTK's development files
# (or in the fuzz build) the image is empty and the program falls back to
# the terminal.
set(KAVEL_DESKTOP_IMAGE ${CMAKE_BINARY_DIR}/desktop_module_image.c)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT KAVEL_FUZZ)
  pkg_check_modules(GTK3 QUIET IMPORTED_TARGET gtk+-3.0)
endif()

if(GTK3_FOUND AND NOT KAVEL_FUZZ)
  file(GLOB KAVEL_DESKTOP_MODULE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/ui/desktop/module/*.c)
  add_library(kavel_desktop_module MODULE ${KAVEL_DESKTOP_MODULE_SOURCES})
  set_target_properties(kavel_desktop_module PROPERTIES
    C_STANDARD 11 C_EXTENSIONS ON C_VISIBILITY_PRESET hidden
    PREFIX "" OUTPUT_NAME kavel-desktop)
  target_link_libraries(kavel_desktop_module PRIVATE PkgConfig::GTK3 m)
  # It travels inside every packed file: no symbols to carry.
  target_link_options(kavel_desktop_module PRIVATE -s -Wl,--as-needed)
  add_custom_command(OUTPUT ${KAVEL_DESKTOP_IMAGE}
    COMMAND ${CMAKE_COMMAND} -DINPUT=$<TARGET_FILE:kavel_desktop_module> -DOUTPUT=${KAVEL_DESKTOP_IMAGE}
            -P ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    DEPENDS kavel_desktop_module ${PROJECT_SOURCE_DIR}/cmake/embed_file.cmake
    COMMENT "Embedding the desktop module")
else()
  file(CONFIGURE OUTPUT ${KAVEL_DESKTOP_IMAGE} CONTENT
"/* This build has no desktop module (GTK 3's development files were not found). */
#include <stddef.h>
const unsigned char kavel_desktop_module_image[1] = {0};
const size_t kavel_desktop_module_image_size = 0;
")
endif()
target_sources(kavel_ui_desktop PRIVATE ${KAVEL_DESKTOP_IMAGE})
# dlopen: in libdl before glibc 2.34, in the C library since.
target_link_libraries(kavel_ui_desktop PRIVATE ${CMAKE_DL_LIBS})
