# Fails when a source of a layer includes a header of the application that
# its layer may not see. Run by the build before the layer compiles:
#   cmake -DLAYER=<name> -DALLOWED=<dir;dir…> -DSOURCES=<file;file…> -DSTAMP=<file> -P …
# A header is named by its folder below app/ ("core", "core/ui", "workspace"…);
# ALLOWED lists the folders of the layer and of every layer below it.
cmake_minimum_required(VERSION 3.25)
set(failures "")
foreach(source IN LISTS SOURCES)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+/[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*$" "\\1" header "${line}")
    get_filename_component(folder "${header}" DIRECTORY)
    if(NOT folder IN_LIST ALLOWED)
      string(APPEND failures "\n  ${source}: #include \"${header}\"")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR
    "${LAYER} may include only headers of ${ALLOWED}; these point up or sideways:${failures}")
endif()
file(TOUCH "${STAMP}")
