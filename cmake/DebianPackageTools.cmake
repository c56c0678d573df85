# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE). A Debian package's
# dependencies are found by dpkg-shlibdeps (Debian package dpkg-dev), which looks at the programs
# that `file` (package file) says are ELF binaries: without the one the package would be built
# with an empty Depends: line, without the other cpack fails half-way. Either missing ends the
# build here, with one line naming it. Both are looked for on the PATH only, as cpack runs them.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool_package "dpkg-shlibdeps:dpkg-dev" "file:file")
    string(REPLACE ":" ";" tool_package "${tool_package}")
    list(GET tool_package 0 tool)
    list(GET tool_package 1 package)
    unset(found CACHE)
    find_program(found ${tool} PATHS ENV PATH NO_DEFAULT_PATH)
    if(NOT found)
      message(FATAL_ERROR "imggraybin: ${tool} is missing (apt-get install ${package})")
    endif()
  endforeach()
endif()
