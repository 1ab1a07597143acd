# Every library the framework links, gathered into one interface target so
# that substitutes (SDL2 for SDL3, Clipper for Clipper2, libsndfile for
# dr_libs, libsamplerate for miniaudio's resampler) stay swappable here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenGL REQUIRED)

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(SAMPLERATE REQUIRED IMPORTED_TARGET samplerate)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(POLYCLIPPING REQUIRED IMPORTED_TARGET polyclipping)
# Xlib and XShape: transparent and shaped windows, which SDL2 cannot make;
# XCB: a watch on the windows that never enters Xlib's process-wide handlers
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext xcb)

find_library(PORTMIDI_LIB portmidi REQUIRED)
find_library(OSCPACK_LIB oscpack REQUIRED)
find_path(OSCPACK_INCLUDE osc/OscReceivedElements.h PATH_SUFFIXES oscpack REQUIRED)
find_library(TINYOBJLOADER_LIB tinyobjloader REQUIRED)
find_path(STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)

# The image decoder is the system's stb_image.h with the mends this project
# keeps in stb_image.patch (each names the input that shows its fault),
# applied to a copy in the build tree (StbPatch.cmake: without fuzz, and a
# header the patch does not fit stops the configuration): ImageDecoderBuild.h
# includes the copy as <stb_patched/stb_image.h>, and the system header stays
# as it is.
include(${CMAKE_SOURCE_DIR}/cmake/StbPatch.cmake)
set(STB_PATCHED_DIR ${CMAKE_BINARY_DIR}/stb_patched)
set(STB_PATCH ${CMAKE_SOURCE_DIR}/cmake/stb_image.patch)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${STB_PATCH} ${STB_INCLUDE}/stb_image.h)
file(MAKE_DIRECTORY ${STB_PATCHED_DIR}/stb_patched)
velumo_apply_stb_patch(${STB_INCLUDE}/stb_image.h ${STB_PATCH} ${STB_PATCHED_DIR}/stb_patched/stb_image.h.part)
# a header written again at every configure would be newer than every
# object that includes it, and each warm build would compile them again
file(COPY_FILE ${STB_PATCHED_DIR}/stb_patched/stb_image.h.part ${STB_PATCHED_DIR}/stb_patched/stb_image.h
  ONLY_IF_DIFFERENT)
file(REMOVE ${STB_PATCHED_DIR}/stb_patched/stb_image.h.part)
file(CHMOD ${STB_PATCHED_DIR}/stb_patched/stb_image.h PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

add_library(velumo_deps INTERFACE)
target_include_directories(velumo_deps INTERFACE ${STB_INCLUDE} ${STB_PATCHED_DIR} ${OSCPACK_INCLUDE})
target_link_libraries(velumo_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::PUGIXML
  PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::ALSA PkgConfig::POLYCLIPPING PkgConfig::X11
  ${PORTMIDI_LIB} ${OSCPACK_LIB} ${TINYOBJLOADER_LIB}
  OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS})
