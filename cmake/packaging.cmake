# Debian package of the command-line tool: `cpack -G DEB` in a build directory
# (configure it with -DCMAKE_BUILD_TYPE=Release for a package worth shipping).
# The check package.lintian (tests/tools) builds it and runs lintian on it.

set(TREVALO_PACKAGE_MAINTAINER "trevalo maintainers <trevalo@example.org>"
    CACHE STRING "Maintainer named in the Debian package")

set(CPACK_PACKAGE_NAME "trevalo")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TREVALO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "simulator of a small vector machine for teaching data-parallel programming")
set(CPACK_PACKAGE_DESCRIPTION
    "trevalo runs programs for a machine with a fixed number of cores, where every\n\
instruction yields one integer per core. Programs are text files with one\n\
instruction per line, comments and labels; an optional input file holds one row\n\
of numbers per input. The tool reports every error of a program at once, in\n\
Czech, and prints the last result, a table of every result, or CSV.\n\
The package also carries a Czech manual page and language guide, example\n\
programs, bash completion, Vim syntax highlighting and a TextMate grammar,\n\
and trevalo-lsp, a language server that shows the Czech errors, navigation\n\
and the live values of each line in any editor with an LSP client.")
# Debian's documentation files, installed with the rest: the license in the
# machine-readable copyright format (its text taken from LICENSE) and the
# changelog, compressed without a timestamp.
find_program(TREVALO_GZIP gzip REQUIRED)
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" license)
string(FIND "${license}" "Permission is hereby granted" grant)
string(SUBSTRING "${license}" ${grant} -1 license)
string(STRIP "${license}" license)
# A license paragraph indents every line by one space and writes an empty one as ".".
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " TREVALO_LICENSE_TEXT " ${license}")
configure_file(packaging/copyright.in packaging/copyright @ONLY)
configure_file(packaging/changelog.in packaging/changelog @ONLY)
file(STRINGS "${PROJECT_BINARY_DIR}/packaging/changelog" latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^trevalo \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog.in: the latest entry is not version ${PROJECT_VERSION}")
endif()
execute_process(COMMAND "${TREVALO_GZIP}" -9 -n -c "${PROJECT_BINARY_DIR}/packaging/changelog"
                OUTPUT_FILE "${PROJECT_BINARY_DIR}/packaging/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${PROJECT_BINARY_DIR}/packaging/copyright" "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TREVALO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION "education")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion, vim")

# The runtime dependencies (the C++ runtime only: Unicode comes from tables
# compiled in) come from the binary itself when dpkg-shlibdeps is there;
# otherwise they are named explicitly.
find_program(TREVALO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(TREVALO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libstdc++6 (>= 12), libc6")
endif()

include(CPack)
