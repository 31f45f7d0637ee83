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

# Menu entries.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/pellar.desktop ${CMAKE_SOURCE_DIR}/data/desktop/pellar-setup.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# The .deb: `cpack -G DEB` in the build folder gives package/pellar_<version>_amd64.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pellar")
set(CPACK_PACKAGE_CONTACT "Pellar <pellar@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Sprawozdania budżetowe jednostek sektora finansów publicznych")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not found by dpkg-shlibdeps: the database drivers, Qt's Polish texts, the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libqt6sql6-ibase, qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
