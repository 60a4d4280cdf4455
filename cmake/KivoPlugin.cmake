# kivo_add_plugin(<Name> SOURCES <files...> [LIBS <targets...>] [OUTPUT_DIR <dir>]
#                 [EXPORTS_MAP <file>])
#
# One recipe for every deliverable (and for the test plug-ins): a MODULE named <Name>.so with
# hidden visibility that exports exactly VSTPluginMain and main, links the framework and JUCE
# statically and resolves every symbol at link time. The order of the objects does not matter:
# a plug-in's factory registration touches only a constant-initialised pointer of the framework,
# so it may run before or after the framework's own static initialisers.
#
# SOURCES may be empty when a library in LIBS brings the module's sources (the Virus tools'
# kivo_virus_*_module targets).
#
# The library is kept mapped after dlclose (-z nodelete): JUCE's timer thread and GNU-unique
# symbols from std templates would otherwise make unloading unsafe.
#
# EXPORTS_MAP replaces the version script; only test-only modules use it (e.g. to export the
# in-memory MIDI bus besides the two entry points).
set(KIVO_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/exports.map)

function(kivo_add_plugin name)
  cmake_parse_arguments(P "" "OUTPUT_DIR;EXPORTS_MAP" "SOURCES;LIBS" ${ARGN})
  if(NOT P_EXPORTS_MAP)
    set(P_EXPORTS_MAP ${KIVO_EXPORTS_MAP})
  endif()
  if(NOT P_OUTPUT_DIR)
    set(P_OUTPUT_DIR ${CMAKE_BINARY_DIR}/plugins)
  endif()
  add_library(${name} MODULE ${P_SOURCES} $<TARGET_OBJECTS:kivo_framework>)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${P_OUTPUT_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${P_EXPORTS_MAP})
  target_compile_options(${name} PRIVATE ${KIVO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${P_LIBS} kivo_framework_headers kivo_juce)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${P_EXPORTS_MAP}
    -Wl,--exclude-libs,ALL
    -Wl,--no-undefined
    -Wl,-z,nodelete)
endfunction()
