# JUCE 7 from Debian's juce-modules-source, compiled once per build into one static PIC library
# (`kivo_juce`) that every deliverable links: each deliverable carries its own copy, with hidden
# visibility, so two of ours in one host process never share JUCE.
find_path(JUCE_MODULES_DIR juce_core/juce_core.h
  PATHS /usr/share/juce/modules /usr/share/juce-modules-source/modules
  REQUIRED)

set(KIVO_JUCE_MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics)
set(KIVO_JUCE_SOURCES)
foreach(m ${KIVO_JUCE_MODULES})
  list(APPEND KIVO_JUCE_SOURCES ${JUCE_MODULES_DIR}/${m}/${m}.cpp)
endforeach()

find_package(PkgConfig REQUIRED)
pkg_check_modules(KIVO_FREETYPE REQUIRED IMPORTED_TARGET freetype2)

add_library(kivo_juce STATIC ${KIVO_JUCE_SOURCES})
target_include_directories(kivo_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR} ${CMAKE_SOURCE_DIR}/framework/juce)
target_compile_definitions(kivo_juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STANDALONE_APPLICATION=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_XSHM=1
  JUCE_MODULE_AVAILABLE_juce_core=1
  JUCE_MODULE_AVAILABLE_juce_events=1
  JUCE_MODULE_AVAILABLE_juce_data_structures=1
  JUCE_MODULE_AVAILABLE_juce_graphics=1
  JUCE_MODULE_AVAILABLE_juce_gui_basics=1
  # JUCE's debug mode (assertions, leak detector) follows _DEBUG on Linux.
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>
  $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
set_target_properties(kivo_juce PROPERTIES
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
# JUCE's own sources: no -Werror (g++ 12 warns inside ListenerList), and quiet.
target_compile_options(kivo_juce PRIVATE -w)

# KIVO_SANITIZE_JUCE=OFF (the ASan stage) compiles JUCE with the normal build's flags,
# uninstrumented: ASan still sees every access of our code and every allocation (its allocator
# replaces malloc process-wide), UBSan checks our code, and ccache already holds JUCE's objects
# from the normal Debug build. TSan keeps JUCE instrumented: it must see the synchronisation
# inside JUCE (message queue, locks, atomics) or it reports races that are none.
option(KIVO_SANITIZE_JUCE "Build JUCE with the sanitizers of KIVO_SANITIZE" ON)
if(KIVO_SANITIZE AND NOT KIVO_SANITIZE_JUCE)
  get_target_property(kivo_juce_options kivo_juce COMPILE_OPTIONS)
  list(FILTER kivo_juce_options EXCLUDE REGEX "^-fsanitize|^-fno-sanitize|^-fno-omit-frame-pointer$")
  set_property(TARGET kivo_juce PROPERTY COMPILE_OPTIONS ${kivo_juce_options})
endif()
target_link_libraries(kivo_juce PUBLIC PkgConfig::KIVO_FREETYPE z png16 jpeg pthread dl rt)
