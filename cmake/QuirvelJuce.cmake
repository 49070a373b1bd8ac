# JUCE (Debian's juce-modules-source) compiled from source inside our build,
# with our own configuration flags, as one static library `qv_juce`. It
# includes VST3 hosting for the test host; the plug-in module links the same
# library but never pulls the hosting unit, so it carries no second copy of
# the VST3 SDK's classes. `qv_juce_host` names the same library.
find_package(JUCE 7.0.5 REQUIRED CONFIG)

set(_qv_juce_defs
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
  JUCE_USE_XRANDR=1
  JUCE_USE_XINERAMA=1
  JUCE_USE_XCURSOR=1
  # Window images live in the process's own memory and go to the X server
  # with the drawing requests. A shared-memory image lives in a System V
  # segment that the toolkit removes only when it destroys the image: a
  # process that ends with a window open (a host that quits with the editor
  # open, a test's fixture window) would leave its segments to the machine
  # until it restarts.
  JUCE_USE_XSHM=0
  # JUCE's audio formats serve only the MP3 decoder of the streamed previews;
  # its bundled FLAC and Ogg Vorbis codecs are not compiled.
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_LOG_ASSERTIONS=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  JUCE_PLUGINHOST_ARA=0
  # Modal menus and dialogs (runModalLoop, showModal) of the editor's tools;
  # see cmake/juce/README.md.
  JUCE_MODAL_LOOPS_PERMITTED=1)

# The module targets that juce_add_module makes are INTERFACE libraries that
# carry their .cpp files as INTERFACE_SOURCES; linking them anywhere would
# compile JUCE again into every user. So each module's sources, include
# folders, definitions and system libraries are gathered here by hand and go
# into one static library; the module targets are never linked.
function(_qv_juce_collect target module)
  if(module MATCHES "^juce::")
    string(REPLACE "juce::" "" module "${module}")
  endif()
  get_property(_seen TARGET ${target} PROPERTY QV_JUCE_SEEN)
  if(module IN_LIST _seen)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY QV_JUCE_SEEN ${module})
  get_target_property(_srcs ${module} INTERFACE_SOURCES)
  if(_srcs)
    foreach(src ${_srcs})
      # The ARA and LV2 library units are not used by this project.
      if(NOT src MATCHES "_ara\\.cpp$|_lv2_libs\\.cpp$")
        target_sources(${target} PRIVATE ${src})
      endif()
    endforeach()
  endif()
  get_target_property(_inc ${module} INTERFACE_INCLUDE_DIRECTORIES)
  if(_inc)
    target_include_directories(${target} SYSTEM PUBLIC ${_inc})
  endif()
  get_target_property(_defs ${module} INTERFACE_COMPILE_DEFINITIONS)
  if(_defs)
    target_compile_definitions(${target} PUBLIC ${_defs})
  endif()
  get_target_property(_opts ${module} INTERFACE_COMPILE_OPTIONS)
  if(_opts)
    target_compile_options(${target} PRIVATE ${_opts})
  endif()
  get_target_property(_libs ${module} INTERFACE_LINK_LIBRARIES)
  if(_libs)
    foreach(lib ${_libs})
      set(_name "${lib}")
      string(REPLACE "juce::" "" _name "${_name}")
      if(TARGET ${_name} AND _name MATCHES "^juce_")
        _qv_juce_collect(${target} ${_name})
      else()
        target_link_libraries(${target} PUBLIC ${lib})
      endif()
    endforeach()
  endif()
endfunction()

function(_qv_make_juce target)
  cmake_parse_arguments(J "" "" "MODULES;DEFS" ${ARGN})
  add_library(${target} STATIC)
  foreach(m ${J_MODULES})
    _qv_juce_collect(${target} ${m})
  endforeach()
  target_compile_definitions(${target} PUBLIC ${_qv_juce_defs} ${J_DEFS})
  target_compile_options(${target} PRIVATE -w)
  # Each module unit is already the whole module; programs take the modules
  # (the hosting one among them) one by one.
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
endfunction()

set(_qv_juce_modules
  juce::juce_core juce::juce_events juce::juce_data_structures
  juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  juce::juce_audio_basics juce::juce_audio_formats juce::juce_opengl)

_qv_make_juce(qv_juce
  MODULES ${_qv_juce_modules} juce::juce_audio_processors
  DEFS JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_VST=0 JUCE_PLUGINHOST_LADSPA=0
       JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_AU=0)
add_library(qv_juce_host ALIAS qv_juce)
# The VST3 SDK headers choose between their development and release code on
# RELEASE; the SDK's own library (vst3sdk_base) passes RELEASE=1 on, and with
# NDEBUG the headers pick the same. Every JUCE user gets it, so that the
# libraries with and without the SDK's library share one precompiled header.
target_compile_definitions(qv_juce PUBLIC RELEASE=1)
# The distribution's JUCE decodes images with the system's libpng and libjpeg,
# which its module targets do not name.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
# URL streams (HTTP and HTTPS) go through Debian's libcurl, linked directly.
find_package(CURL REQUIRED)
target_link_libraries(qv_juce PUBLIC PNG::PNG JPEG::JPEG CURL::libcurl)
# Its OpenGL windows' buffer swaps go through the timing layer.
target_link_libraries(qv_juce PUBLIC qv_platform_bufferswap)
# Its audio-format unit decodes FLAC and Ogg Vorbis with the system's libraries.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QV_JUCE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)
target_link_libraries(qv_juce PUBLIC PkgConfig::QV_JUCE_CODECS)

# The VST3 SDK copy that ships inside JUCE: interfaces and base classes.
set(QV_VST3_SDK_DIR
  /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
  CACHE PATH "VST3 SDK copy inside JUCE")
if(NOT EXISTS ${QV_VST3_SDK_DIR}/pluginterfaces/base/funknown.h)
  message(FATAL_ERROR "VST3 SDK not found in ${QV_VST3_SDK_DIR} (package juce-modules-source)")
endif()

# JUCE's MIDI and audio device module (ALSA on Linux), kept out of `qv_juce`
# so that only the controller's MIDI output links it. Its dependencies
# (audio basics, events) come from `qv_juce`.
add_library(qv_juce_devices STATIC)
set_property(TARGET qv_juce_devices PROPERTY QV_JUCE_SEEN juce_audio_basics juce_events juce_core)
_qv_juce_collect(qv_juce_devices juce::juce_audio_devices)
# Its users include the module's header only: the module's settings stay with
# its own unit, so that they compile with the definitions of every other JUCE
# user (and share their precompiled headers).
set_property(TARGET qv_juce_devices PROPERTY INTERFACE_COMPILE_DEFINITIONS "")
target_compile_definitions(qv_juce_devices PRIVATE JUCE_ALSA=1 JUCE_JACK=0 JUCE_USE_WINRT_MIDI=0)
target_link_libraries(qv_juce_devices PUBLIC qv_juce)
target_compile_options(qv_juce_devices PRIVATE -w)
set_target_properties(qv_juce_devices PROPERTIES POSITION_INDEPENDENT_CODE ON UNITY_BUILD OFF)
