# cmake -DSOURCE=<library> -DTARGET=<copy> -DPATCHELF=<patchelf> -P RenamedLibraryCopy.cmake
# Copies a shared library and records "$ORIGIN/<file name of the copy>" as the
# copy's own name (its soname): a module linked against the copy needs the
# file of that name in the module's own folder, opened by its path.
foreach(_v SOURCE TARGET PATCHELF)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "RenamedLibraryCopy: ${_v} not set")
  endif()
endforeach()
get_filename_component(_dir "${TARGET}" DIRECTORY)
get_filename_component(_file "${TARGET}" NAME)
file(MAKE_DIRECTORY "${_dir}")
file(COPY_FILE "${SOURCE}" "${TARGET}.part")
execute_process(COMMAND "${PATCHELF}" --set-soname "$ORIGIN/${_file}" "${TARGET}.part" COMMAND_ERROR_IS_FATAL ANY)
file(RENAME "${TARGET}.part" "${TARGET}")
