# Run by CPack on the staged files, before it packs them (CPACK_PRE_BUILD_SCRIPTS).
#
# A build configured for a prefix other than /usr (a developer's /usr/local) installs the engine's
# host and module under lib/tavik-wizard; the package moves them where a /usr build puts them,
# lib/<triplet>/tavik-wizard, so every build makes the same package. The program looks there too.
# In lib/tavik-wizard CPack would also take the module for a library of the linker's path and have
# the maintainer scripts run ldconfig; the folder is the program's own and needs nothing of the sort.
# Variables (from CPackConfig.cmake): CPACK_TAVIK_LIBDIR CPACK_TAVIK_PACKAGE_LIBDIR.

if(CPACK_TAVIK_LIBDIR STREQUAL CPACK_TAVIK_PACKAGE_LIBDIR)
    return()
endif()
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(from ${usr}/${CPACK_TAVIK_LIBDIR}/tavik-wizard)
set(to ${usr}/${CPACK_TAVIK_PACKAGE_LIBDIR}/tavik-wizard)
if(NOT IS_DIRECTORY ${from})
    return()
endif()
get_filename_component(parent ${to} DIRECTORY)
file(MAKE_DIRECTORY ${parent})
file(RENAME ${from} ${to})
message(STATUS "deb-layout: ${CPACK_TAVIK_LIBDIR}/tavik-wizard packaged as ${CPACK_TAVIK_PACKAGE_LIBDIR}/tavik-wizard")
