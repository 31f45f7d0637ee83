# Where an installation puts its files, relative to the prefix. The program folder holds the
# executables, the rule scripts, the help pages and the KorZq document; the data folder the
# schema, the dictionaries, the printout templates and the sample archives.
include(GNUInstallDirs)
set(PELLAR_INSTALL_PROGRAMDIR "lib/pellar")
set(PELLAR_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/pellar")
# The data folder as the program finds it from its own folder, so any prefix works.
file(RELATIVE_PATH PELLAR_DATA_FROM_PROGRAM
    "/prefix/${PELLAR_INSTALL_PROGRAMDIR}" "/prefix/${PELLAR_INSTALL_DATADIR}")
