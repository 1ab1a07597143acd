# The JetBrains Mono faces come from Debian's fonts-jetbrains-mono and are
# copied into the build's data/fonts/ next to the programs that load them.
file(GLOB JETBRAINS_MONO_TTF /usr/share/fonts/truetype/jetbrains-mono/*.ttf)
if(NOT JETBRAINS_MONO_TTF)
  message(FATAL_ERROR "JetBrains Mono not found: run scripts/install-deps")
endif()
set(VELUMO_FONT_DIR ${CMAKE_BINARY_DIR}/data/fonts)
set(FONT_COPIES)
foreach(ttf ${JETBRAINS_MONO_TTF})
  get_filename_component(name ${ttf} NAME)
  add_custom_command(OUTPUT ${VELUMO_FONT_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELUMO_FONT_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ttf} ${VELUMO_FONT_DIR}/${name}
    DEPENDS ${ttf})
  list(APPEND FONT_COPIES ${VELUMO_FONT_DIR}/${name})
endforeach()
add_custom_target(velumo_fonts ALL DEPENDS ${FONT_COPIES})
