# Debian package of the command-line tool: `cpack -G DEB` in a build directory
# (configure it with -DCMAKE_BUILD_TYPE=Release for a package worth shipping).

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
programs, bash completion, Vim syntax highlighting and a TextMate grammar.")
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
