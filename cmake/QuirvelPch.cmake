# Precompiled headers for the units that use JUCE.
#
# JUCE's GUI headers, Boost.Signals2, rapidxml, nlohmann/json and the VST3
# SDK's controller classes take a third to a half of the compile time of each
# unit that includes them. They are compiled once per group of targets and
# reused through REUSE_FROM. A precompiled header is only usable with the
# definitions and code model it was made with, so the JUCE users are grouped
# by kind (library code, programs, test programs, which also get the test
# framework's headers) and by the definitions they compile with; each group
# of at least QV_JUCE_PCH_MIN_UNITS units gets one anchor target
# (qv_juce_pch_<kind>_<hash>) that makes the header.
#
# The targets are chosen at the end of the configuration, so that a library
# or test added anywhere in the tree is covered without naming it here. In a
# library, only the units that include those headers (directly or through the
# project's headers) load it; a test program loads it in every unit, in place
# of the test framework's header, when a fifth of its units use JUCE. A
# target with its own precompiled header, or compiled with the engine's
# floating-point options, is left as it is. QV_NO_JUCE_PCH=ON turns the whole
# mechanism off. The compiler refuses a header made with other definitions
# (-Winvalid-pch, an error with warnings as errors), so a wrong grouping is
# loud.

option(QV_NO_JUCE_PCH "Compile JUCE users without the shared precompiled headers" OFF)

set(QV_JUCE_PCH_HEADERS
  <juce_gui_extra/juce_gui_extra.h>
  <juce_opengl/juce_opengl.h>
  <boost/signals2.hpp>
  <rapidxml/rapidxml.hpp>
  <nlohmann/json.hpp>
  <pluginterfaces/vst/ivsteditcontroller.h>
  <public.sdk/source/vst/vsteditcontroller.h>)

# Imported targets (from find_package) are visible only in the folder that
# found them and below, so the end of the configuration cannot read them.
# Each folder that defines a target records, when it is done, what its
# imported targets pass on; qv_warnings arranges this for its folder.
function(_qv_pch_record_imported)
  get_property(_imported DIRECTORY PROPERTY IMPORTED_TARGETS)
  foreach(_i ${_imported})
    get_property(_known GLOBAL PROPERTY QV_PCH_IMPORTED_${_i} SET)
    if(_known)
      continue()
    endif()
    get_target_property(_d ${_i} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(_l ${_i} INTERFACE_LINK_LIBRARIES)
    if(NOT _d)
      set(_d "")
    endif()
    if(NOT _l)
      set(_l "")
    endif()
    set_property(GLOBAL PROPERTY QV_PCH_IMPORTED_${_i} "${_d}")
    set_property(GLOBAL PROPERTY QV_PCH_IMPORTED_LINKS_${_i} "${_l}")
  endforeach()
endfunction()

function(_qv_pch_watch_folder)
  get_property(_watched DIRECTORY PROPERTY QV_PCH_WATCHED)
  if(NOT _watched)
    set_property(DIRECTORY PROPERTY QV_PCH_WATCHED TRUE)
    cmake_language(DEFER CALL _qv_pch_record_imported)
  endif()
endfunction()

# Walks the targets `target` links, directly or through the link interfaces
# of the targets it links. `uses` is TRUE when `wanted` is among them; `defs`
# describes the definitions the target compiles with (its own, those its
# links pass on, and the names of imported targets not visible from here),
# which a precompiled header must have been made with to be usable.
function(_qv_link_closure target wanted uses defs)
  set(_todo ${target})
  set(_seen "")
  set(_found FALSE)
  get_target_property(_d ${target} COMPILE_DEFINITIONS)
  set(_defs "")
  if(_d)
    list(APPEND _defs ${_d})
  endif()
  while(_todo)
    list(POP_FRONT _todo _t)
    if(NOT TARGET ${_t} OR _t IN_LIST _seen)
      continue()
    endif()
    list(APPEND _seen ${_t})
    get_target_property(_alias ${_t} ALIASED_TARGET)
    if(_alias)
      set(_t ${_alias})
    endif()
    if(_t STREQUAL wanted)
      set(_found TRUE)
    endif()
    get_target_property(_d ${_t} INTERFACE_COMPILE_DEFINITIONS)
    if(_d)
      list(APPEND _defs ${_d})
    endif()
    set(_libs "")
    if(_t STREQUAL target)
      get_target_property(_direct ${_t} LINK_LIBRARIES)
      if(_direct)
        list(APPEND _libs ${_direct})
      endif()
    endif()
    get_target_property(_iface ${_t} INTERFACE_LINK_LIBRARIES)
    if(_iface)
      list(APPEND _libs ${_iface})
    endif()
    while(_libs)
      list(POP_FRONT _libs _l)
      # A static library's private links ($<LINK_ONLY:name>) and a library
      # linked by its file ($<TARGET_LINKER_FILE:name>) are linked but pass
      # on no headers or definitions.
      if(TARGET ${_l})
        list(APPEND _todo ${_l})
      elseif(_l MATCHES "::" AND NOT _l MATCHES "^(::@|\\$<LINK_ONLY:|\\$<TARGET_LINKER_FILE:)" AND NOT _l IN_LIST _seen)
        list(APPEND _seen ${_l})
        get_property(_known GLOBAL PROPERTY QV_PCH_IMPORTED_${_l} SET)
        if(_known)
          # An imported target of another folder, as recorded there.
          get_property(_d GLOBAL PROPERTY QV_PCH_IMPORTED_${_l})
          get_property(_more GLOBAL PROPERTY QV_PCH_IMPORTED_LINKS_${_l})
          list(APPEND _defs ${_d})
          list(APPEND _libs ${_more})
        else()
          # Not recorded: its name stands for what it passes on.
          list(APPEND _defs "<${_l}>")
        endif()
      endif()
    endwhile()
  endwhile()
  set(${uses} ${_found} PARENT_SCOPE)
  set(${defs} "${_defs}" PARENT_SCOPE)
endfunction()

# TRUE in `out` when `file` includes one of the shared headers' libraries,
# itself or through the project's headers it includes with quotes (looked up
# next to the including file and in `roots`). Answers are kept per file.
function(_qv_pch_file_uses file roots out)
  get_property(_known GLOBAL PROPERTY QV_PCH_USES_${file} SET)
  if(_known)
    get_property(_r GLOBAL PROPERTY QV_PCH_USES_${file})
    set(${out} ${_r} PARENT_SCOPE)
    return()
  endif()
  # Marked first, so that headers including each other end the walk.
  set_property(GLOBAL PROPERTY QV_PCH_USES_${file} FALSE)
  set(_r FALSE)
  file(STRINGS ${file} _incs REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line ${_incs})
    if(_line MATCHES "<(juce_[a-z_]+/|boost/signals2|nlohmann/json\\.hpp|public\\.sdk/source/vst/vsteditcontroller)")
      set(_r TRUE)
      break()
    endif()
    if(NOT _line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(_name ${CMAKE_MATCH_1})
    get_filename_component(_here ${file} DIRECTORY)
    foreach(_root ${_here} ${roots})
      if(EXISTS ${_root}/${_name} AND NOT IS_DIRECTORY ${_root}/${_name})
        get_filename_component(_hdr ${_root}/${_name} REALPATH)
        _qv_pch_file_uses(${_hdr} "${roots}" _sub)
        if(_sub)
          set(_r TRUE)
        endif()
        break()
      endif()
    endforeach()
    if(_r)
      break()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY QV_PCH_USES_${file} ${_r})
  set(${out} ${_r} PARENT_SCOPE)
endfunction()

function(_qv_collect_targets dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub ${_subdirs})
    _qv_collect_targets(${_sub} _more)
    list(APPEND _targets ${_more})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

# A group with fewer units than this compiles them without a shared header:
# each header costs about as much compile time as parsing it in a few units
# and about 400 MB of disk in every build folder.
if(NOT DEFINED QV_JUCE_PCH_MIN_UNITS)
  set(QV_JUCE_PCH_MIN_UNITS 24)
endif()

function(_qv_apply_juce_pch)
  if(QV_NO_JUCE_PCH OR NOT TARGET qv_juce)
    return()
  endif()
  _qv_collect_targets(${CMAKE_SOURCE_DIR} _all)
  # The project's include folders, where quoted includes are looked up.
  set(_roots "")
  foreach(_t ${_all})
    foreach(_p INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
      get_target_property(_dirs ${_t} ${_p})
      foreach(_d ${_dirs})
        if(NOT _d MATCHES "\\$<" AND IS_DIRECTORY ${_d} AND (_d MATCHES "^${CMAKE_SOURCE_DIR}/" OR _d MATCHES "^${CMAKE_BINARY_DIR}/"))
          get_filename_component(_d ${_d} REALPATH)
          list(APPEND _roots ${_d})
        endif()
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _roots)
  # Users are grouped by kind (library, program, test program) and by the
  # definitions they compile with; each group shares one header.
  set(_groups "")
  foreach(_t ${_all})
    if(_t STREQUAL "qv_juce" OR _t STREQUAL "testsupport_pch")
      continue()
    endif()
    get_target_property(_type ${_t} TYPE)
    if(NOT _type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(_own ${_t} PRECOMPILE_HEADERS)
    get_target_property(_bench ${_t} QV_BENCH_PROGRAM)
    if(_own OR _bench)
      continue()
    endif()
    # The engine's floating-point options would have to match the header's.
    get_target_property(_opts ${_t} COMPILE_OPTIONS)
    if(_opts AND "${_opts}" MATCHES "-ffp-contract")
      continue()
    endif()
    _qv_link_closure(${_t} qv_juce _uses_juce _defs)
    if(NOT _uses_juce)
      continue()
    endif()
    # Only the units that include those libraries load the header: for the
    # others, loading it would cost more than it saves.
    get_target_property(_srcs ${_t} SOURCES)
    get_target_property(_srcdir ${_t} SOURCE_DIR)
    set(_units 0)
    set(_skip "")
    foreach(_s ${_srcs})
      if(NOT _s MATCHES "\\.(cpp|cc|cxx)$" OR _s MATCHES "\\$<")
        continue()
      endif()
      get_filename_component(_abs ${_s} ABSOLUTE BASE_DIR ${_srcdir})
      get_filename_component(_abs ${_abs} REALPATH)
      if(NOT EXISTS ${_abs})
        continue()
      endif()
      _qv_pch_file_uses(${_abs} "${_roots}" _uses)
      if(_uses)
        math(EXPR _units "${_units} + 1")
      else()
        list(APPEND _skip ${_s})
      endif()
    endforeach()
    if(_units EQUAL 0)
      continue()
    endif()
    get_target_property(_reuse ${_t} PRECOMPILE_HEADERS_REUSE_FROM)
    if(_reuse STREQUAL "testsupport_pch")
      # A test program keeps one header for all its units (a unit left out
      # would lose the test framework's header too): the JUCE one when at
      # least a fifth of its units include those libraries.
      list(LENGTH _skip _others)
      math(EXPR _all_units "${_units} + ${_others}")
      math(EXPR _fifth "${_units} * 5")
      if(_fifth LESS _all_units)
        continue()
      endif()
      set(_units ${_all_units})
      set(_skip "")
      set(_kind test)
    elseif(_reuse)
      continue()
    elseif(_type STREQUAL "EXECUTABLE")
      set(_kind exe)
    else()
      set(_kind lib)
    endif()
    # The project's own definitions and Poco's configuration are not seen by
    # the shared headers, so they do not split the groups.
    set(_key ${_defs})
    list(FILTER _key EXCLUDE REGEX "^(QV_|BASICTOOLS_|POCO_|BOOST_[A-Z_]*_DYN_LINK)|:POCO_")
    list(REMOVE_DUPLICATES _key)
    list(SORT _key)
    string(MD5 _hash "${_kind};${_key}")
    string(SUBSTRING ${_hash} 0 8 _g)
    if(NOT _g IN_LIST _groups)
      list(APPEND _groups ${_g})
      set(_kind_${_g} ${_kind})
      set(_first_${_g} ${_t})
      set(_units_${_g} 0)
      set(_targets_${_g} "")
    endif()
    list(APPEND _targets_${_g} ${_t})
    set(_skip_${_t} "${_skip}")
    math(EXPR _units_${_g} "${_units_${_g}} + ${_units}")
  endforeach()

  set(_dir ${CMAKE_BINARY_DIR}/qv_pch)
  file(CONFIGURE OUTPUT ${_dir}/LibAnchor.cpp
       CONTENT "// Carries a shared precompiled header; no code of its own.\n")
  file(CONFIGURE OUTPUT ${_dir}/ExeAnchor.cpp
       CONTENT "// Carries a shared precompiled header; no code of its own.\nint main() { return 0; }\n")
  set(_made 0)
  set(_covered 0)
  foreach(_g ${_groups})
    if(_units_${_g} LESS QV_JUCE_PCH_MIN_UNITS)
      continue()
    endif()
    set(_anchor qv_juce_pch_${_kind_${_g}}_${_g})
    if(_kind_${_g} STREQUAL "lib")
      add_library(${_anchor} STATIC ${_dir}/LibAnchor.cpp)
      target_precompile_headers(${_anchor} PRIVATE ${QV_JUCE_PCH_HEADERS})
    elseif(_kind_${_g} STREQUAL "exe")
      add_executable(${_anchor} ${_dir}/ExeAnchor.cpp)
      target_precompile_headers(${_anchor} PRIVATE ${QV_JUCE_PCH_HEADERS})
    else()
      # Test programs get main from the test framework, as the anchor does.
      add_executable(${_anchor} ${_dir}/LibAnchor.cpp)
      target_link_libraries(${_anchor} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
      target_precompile_headers(${_anchor} PRIVATE
        <gtest/gtest.h> <gmock/gmock.h> ${QV_JUCE_PCH_HEADERS})
      qv_test_code_flags(${_anchor})
    endif()
    target_link_libraries(${_anchor} PRIVATE qv_juce)
    # The same definitions as the group's targets, read from one of them
    # when the build is generated (this includes what imported targets pass
    # on), without the ones that do not split the groups: the header made
    # with one of those would be refused by the group's other targets.
    target_compile_definitions(${_anchor} PRIVATE
      "$<FILTER:$<TARGET_PROPERTY:${_first_${_g}},COMPILE_DEFINITIONS>,EXCLUDE,^(QV_|BASICTOOLS_|POCO_|BOOST_[A-Z_]*_DYN_LINK)>")
    qv_warnings(${_anchor})
    set_property(TARGET ${_targets_${_g}} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM ${_anchor})
    foreach(_t ${_targets_${_g}})
      if(_skip_${_t})
        set_source_files_properties(${_skip_${_t}} TARGET_DIRECTORY ${_t}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
    math(EXPR _made "${_made} + 1")
    math(EXPR _covered "${_covered} + ${_units_${_g}}")
  endforeach()
  message(STATUS "JUCE precompiled headers: ${_made} shared headers for ${_covered} units")
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _qv_apply_juce_pch)
