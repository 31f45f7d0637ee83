# `cmake --install` and the .deb. The layout (program folder, data folder) is in PellarLayout.cmake;
# the programs find their files relative to themselves, so any prefix works.

# Programs: one line per executable; one that has not landed yet is left out.
foreach(program Pellar Setup Grenna Hovet)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${PELLAR_INSTALL_PROGRAMDIR})
    endif()
endforeach()

# The program folder: rule scripts, and the help pages (the KorZq document among them).
file(GLOB pellar_rule_scripts CONFIGURE_DEPENDS ${PELLAR_DATA_DIR}/rules/*.pas)
install(FILES ${pellar_rule_scripts} DESTINATION ${PELLAR_INSTALL_PROGRAMDIR})
install(DIRECTORY ${PELLAR_DATA_DIR}/help DESTINATION ${PELLAR_INSTALL_PROGRAMDIR})

# The data folder: schema, dictionaries, printout templates, and the sample archives when the
# tree has them (data/samples).
foreach(folder schema seed templates samples)
    if(IS_DIRECTORY ${PELLAR_DATA_DIR}/${folder})
        install(DIRECTORY ${PELLAR_DATA_DIR}/${folder} DESTINATION ${PELLAR_INSTALL_DATADIR})
    endif()
endforeach()

# Commands on the search path: relative links into the program folder, so a moved prefix keeps them.
foreach(link "pellar:Pellar" "pellar-setup:Setup")
    string(REPLACE ":" ";" link "${link}")
    list(GET link 0 command)
    list(GET link 1 program)
    file(RELATIVE_PATH target "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${PELLAR_INSTALL_PROGRAMDIR}/${program}")
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/install-links)
    file(CREATE_LINK ${target} ${CMAKE_BINARY_DIR}/install-links/${command} SYMBOLIC)
    install(FILES ${CMAKE_BINARY_DIR}/install-links/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

# Menu entries and their icon.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/pellar.desktop ${CMAKE_SOURCE_DIR}/data/desktop/pellar-setup.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/pellar.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The package's documents: copyright, the Debian changelog and the manual pages, compressed as
# Debian wants them (gzip -9n: no name or time stamp inside).
set(PELLAR_PACKAGE_MAINTAINER "Pellar <pellar@example.org>" CACHE STRING
    "Maintainer of the .deb: a name and an e-mail address, as in \"Name <address>\"")
if(NOT PELLAR_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$"
        OR PELLAR_PACKAGE_MAINTAINER MATCHES "@localhost")
    message(FATAL_ERROR "PELLAR_PACKAGE_MAINTAINER must be \"Name <address>\" with a real domain: "
        "\"${PELLAR_PACKAGE_MAINTAINER}\"")
endif()
# The package's own revision: the changelog is then changelog.Debian, as for a packaged program.
set(PELLAR_PACKAGE_RELEASE 1)
set(PELLAR_PACKAGE_VERSION ${PROJECT_VERSION}-${PELLAR_PACKAGE_RELEASE})
string(TIMESTAMP PELLAR_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC) # SOURCE_DATE_EPOCH when set
set(pellar_package_docs ${CMAKE_BINARY_DIR}/package-docs)
configure_file(${CMAKE_SOURCE_DIR}/data/package/changelog.Debian.in ${pellar_package_docs}/changelog.Debian @ONLY)
set(pellar_compressed_docs)
foreach(doc ${pellar_package_docs}/changelog.Debian ${CMAKE_SOURCE_DIR}/data/package/pellar.1
        ${CMAKE_SOURCE_DIR}/data/package/pellar-setup.1)
    get_filename_component(name ${doc} NAME)
    add_custom_command(OUTPUT ${pellar_package_docs}/${name}.gz
        COMMAND gzip -9nc ${doc} > ${pellar_package_docs}/${name}.gz
        DEPENDS ${doc} VERBATIM)
    list(APPEND pellar_compressed_docs ${pellar_package_docs}/${name}.gz)
endforeach()
add_custom_target(pellar-package-docs ALL DEPENDS ${pellar_compressed_docs})
set(pellar_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/pellar)
install(FILES ${CMAKE_SOURCE_DIR}/data/package/copyright ${pellar_package_docs}/changelog.Debian.gz
    DESTINATION ${pellar_doc_dir})
install(FILES ${pellar_package_docs}/pellar.1.gz ${pellar_package_docs}/pellar-setup.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The .deb: `cpack -G DEB` in the build folder gives package/pellar_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellar")
set(CPACK_PACKAGE_CONTACT "${PELLAR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLAR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sprawozdania budżetowe jednostek sektora finansów publicznych")
file(READ ${CMAKE_SOURCE_DIR}/data/package/description.txt CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${PELLAR_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by dpkg-shlibdeps: the database drivers, Qt's Polish texts, the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-ibase, qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
