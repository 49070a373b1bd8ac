# The oscillator views of the synth screens: the wavetable frame (plain and
# warped by the oscillator's modulations), the wavetable in 3D, the sample
# with its grains and the harmonic partials.
add_library(plugincommon_oscviews STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WTFrameVisualizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WTWarpedFrameVisualizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SampleGranularVisualizer.cpp)
# Headers are included as "plugincommon/synth/controller/gui/<Name>.h".
qv_library_include_root(plugincommon_oscviews PUBLIC plugincommon/synth)
target_link_libraries(plugincommon_oscviews PUBLIC jucekorvanelib_declarativeui jucekorvanelib_graphics
  jucekorvanelib_samples jucekorvanelib_routing basictools_mapping basictools_expressions qv_juce)
qv_warnings(plugincommon_oscviews)
# One unity group (see the top-level CMakeLists.txt).
set_target_properties(plugincommon_oscviews PROPERTIES UNITY_BUILD_BATCH_SIZE 0)

if(QV_BUILD_TESTS)
  # The views over wavetables and samples written by libsndfile into sample
  # memories built by the real builder, their parameters recorded by the
  # slider tests' controllers; drawn on Mesa under xvfb-run and read back.
  find_package(X11 REQUIRED)
  set(_samples_tests ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/widgets/samples/tests)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/jucekorvanelib/src/DeclarativeUI/tests/XlibSetup.cpp
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  qv_add_test(NAME plugincommon_oscviews_tests
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/tests/OscViewTestSupport.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/WTFrameVisualizerTests.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/WTWarpedFrameVisualizerTests.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tests/SampleGranularVisualizerTests.cpp
      ${_samples_tests}/SampleTestSupport.cpp
      ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/DeclarativeUI/tests/XlibSetup.cpp
    LIBS plugincommon_oscviews jucekorvanelib_widget_testsupport jucekorvanelib_builder_testsupport
      jucekorvanelib_slider_testsupport X11::X11)
  target_include_directories(plugincommon_oscviews_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests ${_samples_tests}
    ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/graphics/tests)
  target_compile_definitions(plugincommon_oscviews_tests PRIVATE
    QV_GRAPHICS_RESOURCES="${PROJECT_SOURCE_DIR}/jucekorvanelib/src/graphics")
endif()
