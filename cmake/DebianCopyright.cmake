# imggray_debian_copyright(LICENSE OUTPUT CONTACT): writes OUTPUT, the licence in Debian's machine-readable
# copyright format (copyright-format 1.0), from the MIT licence text in LICENSE. Its copyright line
# becomes the Copyright field; the permission notice after it, the Expat licence's text. Written
# at configure time, and again whenever LICENSE changes.
function(imggray_debian_copyright license output contact)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${license})
  file(STRINGS ${license} lines)
  set(holder "")
  set(text "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^Copyright \\(c\\) (.*)$")
      set(holder "${CMAKE_MATCH_1}")
    elseif(holder AND (text OR line))  # the notice: everything after the copyright line
      if(line STREQUAL "")
        string(APPEND text " .\n")  # a blank line, as the format spells it
      else()
        string(APPEND text " ${line}\n")
      endif()
    endif()
  endforeach()
  if(NOT holder OR NOT text)
    message(FATAL_ERROR "${license}: no MIT copyright line and notice found")
  endif()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@
Upstream-Contact: @contact@

Files: *
Copyright: @holder@
License: Expat
@text@]=])
endfunction()
