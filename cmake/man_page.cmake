# The manual page names the installed guide, examples and editor files, so it
# is configured for an install prefix: once at configure time into the build
# tree (for the checks), and again at install time for the prefix that
# installation really uses (cmake --install --prefix, DESTDIR, the package).

set(TREVALO_MAN_PAGE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/../docs/trevalo.1.in")

# Writes the page for `prefix`; `docdir` and `datadir` are the install
# directories, relative to the prefix or absolute.
function(trevalo_configure_man_page prefix docdir datadir output)
  foreach(kind DOCDIR DATADIR)
    string(TOLOWER ${kind} argument)
    set(path "${${argument}}")
    if(NOT IS_ABSOLUTE "${path}")
      set(path "${prefix}/${path}")
    endif()
    # A hyphen in roff text is a hyphen sign; a path wants the minus sign.
    string(REPLACE "-" "\\-" path "${path}")
    set(TREVALO_MAN_${kind} "${path}")
  endforeach()
  configure_file("${TREVALO_MAN_PAGE_TEMPLATE}" "${output}" @ONLY)
endfunction()
