# The oscillator views over wavetables and samples written by libsndfile
# into sample memories of the real builder, their parameters recorded by the
# slider tests' controllers; drawn on Mesa under xvfb-run and read back.
if(QV_BUILD_TESTS)
find_package(X11 REQUIRED)
set(_osc_samples_tests ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/widgets/samples/tests)
set_source_files_properties(${PROJECT_SOURCE_DIR}/jucekorvanelib/src/DeclarativeUI/tests/XlibSetup.cpp
  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
qv_add_test(NAME plugincommon_oscviews_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/OscViewTestSupport.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/WTFrameVisualizerTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/WTWarpedFrameVisualizerTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/SampleGranularVisualizerTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/WT3DVisualizerTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/HarmonicOscVisualizerTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/OscViewBuilderTests.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/SynthTestSupport.cpp
    ${_osc_samples_tests}/SampleTestSupport.cpp
    ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/DeclarativeUI/tests/XlibSetup.cpp
  LIBS plugincommon_synthgui jucekorvanelib_widget_testsupport jucekorvanelib_builder_testsupport
    jucekorvanelib_slider_testsupport X11::X11)
target_include_directories(plugincommon_oscviews_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${_osc_samples_tests}
  ${PROJECT_SOURCE_DIR}/jucekorvanelib/src/graphics/tests)
target_compile_definitions(plugincommon_oscviews_tests PRIVATE
  QV_GRAPHICS_RESOURCES="${PROJECT_SOURCE_DIR}/jucekorvanelib/src/graphics")
endif()
