# Shipping Kestrova: `cmake --install` and a Debian package for Linux (CPack),
# and KESTROVA.ZIP, a FreeDOS-style package of the DOS programs
# (`cmake --build build --target dos_package`).

include(GNUInstallDirs)
set(KESTROVA_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrova)
set(KESTROVA_MAN_DIR ${CMAKE_INSTALL_MANDIR}/man1)
set(KESTROVA_MAN_PAGES kestrova.1 kcommand.1)

# ---- Man pages, with the version and date filled in --------------------------

set(man_pages)
set(compressed_man_pages)
foreach(page ${KESTROVA_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.in
                 ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND man_pages ${CMAKE_BINARY_DIR}/man/${page})
  # -n keeps the name and date out of the header, so the .deb is the same
  # from one build to the next.
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9 -n -k -f ${CMAKE_BINARY_DIR}/man/${page}
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
    VERBATIM)
  list(APPEND compressed_man_pages ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(man_pages ALL DEPENDS ${compressed_man_pages})

# ---- What `cmake --install` puts under the prefix ----------------------------

# kestrova finds the kcommand beside its own executable, so the two always
# go into the same directory.
install(TARGETS kestrova kcommand
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${KESTROVA_DOC_DIR} COMPONENT documentation)
install(FILES ${man_pages} DESTINATION ${KESTROVA_MAN_DIR} COMPONENT manual)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE
        DESTINATION ${KESTROVA_DOC_DIR} COMPONENT license)

# Debian's forms of the manual and the licence, only for the package: the
# man pages compressed, the licence as a machine-readable copyright file.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
string(STRIP "${license_text}" license_text)
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/debian/copyright
     CONTENT "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Kestrova

Files: *
Copyright: 2026 The Kestrova authors
License: Expat
 ${license_text}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/LICENSE)
install(FILES ${compressed_man_pages}
        DESTINATION ${KESTROVA_MAN_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_BINARY_DIR}/debian/copyright
        DESTINATION ${KESTROVA_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)

# ---- The Debian package: cd build && cpack -G DEB ----------------------------

set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VENDOR "The Kestrova authors")
set(CPACK_PACKAGE_CONTACT "The Kestrova authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "text-mode viewer of hidden, system and read-only files")
set(CPACK_PACKAGE_DESCRIPTION
    "Kestrova asks for a directory and has its own small command interpreter,
kcommand, list the directory's hidden, system, read-only and then all
entries, with a key wait before each listing. The DOS attributes come from
FAT file systems, Samba's user.DOSATTRIB, dot names and permissions.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The programs, the README and Debian's forms of the manual and licence.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};Kestrova;programs;/"
    "${CMAKE_BINARY_DIR};Kestrova;documentation;/"
    "${CMAKE_BINARY_DIR};Kestrova;debian;/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kestrova_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
include(CPack)

# ---- The DOS package: build/KESTROVA.ZIP -------------------------------------

if(KESTROVA_DOS)
  # The text files in the zip, laid out as in the zip, with CR LF line ends.
  set(stage ${CMAKE_BINARY_DIR}/dos_package)
  configure_file(${CMAKE_SOURCE_DIR}/doc/kestrova-dos.txt.in
                 ${stage}/DOC/KESTROVA/KESTROVA.TXT @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE
                 ${stage}/DOC/KESTROVA/LICENSE.TXT @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/doc/kestrova.lsm.in
                 ${stage}/APPINFO/KESTROVA.LSM @ONLY NEWLINE_STYLE CRLF)
  find_program(ZIP_PROGRAM zip)
  set(zip_script ${CMAKE_CURRENT_LIST_DIR}/dos_zip.cmake)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/KESTROVA.ZIP
    COMMAND ${CMAKE_COMMAND} -DZIP_PROGRAM=${ZIP_PROGRAM}
            -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSTAGE=${stage}
            -DRELEASE_DATE=${KESTROVA_RELEASE_DATE} -P ${zip_script}
    DEPENDS kestrova_com kcommand_com ${zip_script}
            ${stage}/DOC/KESTROVA/KESTROVA.TXT ${stage}/DOC/KESTROVA/LICENSE.TXT
            ${stage}/APPINFO/KESTROVA.LSM
    COMMENT "Writing KESTROVA.ZIP"
    VERBATIM)
  add_custom_target(dos_package DEPENDS ${CMAKE_BINARY_DIR}/KESTROVA.ZIP)
endif()
