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
# Xlib and XShape: transparent and shaped windows, which SDL2 cannot make
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11 xext)

find_library(PORTMIDI_LIB portmidi REQUIRED)
find_library(OSCPACK_LIB oscpack REQUIRED)
find_path(OSCPACK_INCLUDE osc/OscReceivedElements.h PATH_SUFFIXES oscpack REQUIRED)
find_library(TINYOBJLOADER_LIB tinyobjloader REQUIRED)
find_path(STB_INCLUDE stb_image.h PATH_SUFFIXES stb REQUIRED)

add_library(velumo_deps INTERFACE)
target_include_directories(velumo_deps INTERFACE ${STB_INCLUDE} ${OSCPACK_INCLUDE})
target_link_libraries(velumo_deps INTERFACE
  PkgConfig::SDL2 PkgConfig::FREETYPE PkgConfig::HARFBUZZ PkgConfig::PUGIXML
  PkgConfig::SNDFILE PkgConfig::SAMPLERATE PkgConfig::ALSA PkgConfig::POLYCLIPPING PkgConfig::X11
  ${PORTMIDI_LIB} ${OSCPACK_LIB} ${TINYOBJLOADER_LIB}
  OpenGL::GL Threads::Threads ${CMAKE_DL_LIBS})
