# Manual pages, one per installed executable. A page names the installed
# guide, examples and editor files, so it is configured for an install prefix:
# once at configure time into the build tree (for the checks), and again at
# install time for the prefix that installation really uses (cmake --install
# --prefix, DESTDIR, the package), where it is compressed as Debian wants.
#
#   trevalo_add_man_page(TARGET name [PAGE template] [SECTION n])
#
# installs the page of executable `name` from `template` (default
# docs/NAME.SECTION.in, section 1) as share/man/manSECTION/NAME.SECTION.gz and
# registers it for the checks in tests/tools (global property TREVALO_MAN_PAGES:
# the page as configured into the build tree).

set(TREVALO_MAN_PAGE_DIR "${CMAKE_CURRENT_LIST_DIR}/../docs")

# Writes `template` configured for `prefix` to `output`; `docdir` and `datadir`
# are the install directories, relative to the prefix or absolute. The page's
# @PROJECT_VERSION@ is the project's version.
function(trevalo_configure_man_page template prefix docdir datadir output)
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
  configure_file("${template}" "${output}" @ONLY)
endfunction()

function(trevalo_add_man_page)
  cmake_parse_arguments(PARSE_ARGV 0 MAN "" "TARGET;PAGE;SECTION" "")
  if(NOT TARGET "${MAN_TARGET}" OR MAN_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "trevalo_add_man_page(TARGET executable [PAGE template] [SECTION n])")
  endif()
  if(NOT MAN_SECTION)
    set(MAN_SECTION 1)
  endif()
  set(name "${MAN_TARGET}.${MAN_SECTION}")
  if(NOT MAN_PAGE)
    set(MAN_PAGE "${TREVALO_MAN_PAGE_DIR}/${name}.in")
  endif()
  get_filename_component(MAN_PAGE "${MAN_PAGE}" ABSOLUTE)
  find_program(TREVALO_GZIP gzip REQUIRED)

  set(checked "${PROJECT_BINARY_DIR}/docs/${name}")
  trevalo_configure_man_page("${MAN_PAGE}" "${CMAKE_INSTALL_PREFIX}" "${CMAKE_INSTALL_DOCDIR}"
                             "${CMAKE_INSTALL_DATADIR}" "${checked}")
  set_property(GLOBAL APPEND PROPERTY TREVALO_MAN_PAGES "${checked}")

  # -n leaves the name and time out of the gzip header, so the package is
  # reproducible; -9 is the compression Debian asks of manual pages.
  set(installed "${PROJECT_BINARY_DIR}/docs/installed/${name}")
  install(CODE "
    include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    trevalo_configure_man_page(\"${MAN_PAGE}\" \"\${CMAKE_INSTALL_PREFIX}\"
                               \"${CMAKE_INSTALL_DOCDIR}\" \"${CMAKE_INSTALL_DATADIR}\" \"${installed}\")
    execute_process(COMMAND \"${TREVALO_GZIP}\" -9 -n -c \"${installed}\"
                    OUTPUT_FILE \"${installed}.gz\" COMMAND_ERROR_IS_FATAL ANY)
  ")
  install(FILES "${installed}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man${MAN_SECTION}")
endfunction()
