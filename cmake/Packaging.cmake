# What `cmake --install` puts where, and the Debian package cpack builds from
# it. The sources of the desktop entry, icons, man pages, the bash completion
# and the Debian copyright and changelog are in packaging/. Man pages and the
# changelog are compressed at build time with gzip -9n (no name or time stamp
# inside), so the package is the same on every build.
include(GNUInstallDirs)

set(ISDNTA_PKG ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS isdnta isdnta-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ISDNTA_PKG}/isdnta.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ISDNTA_PKG}/isdnta.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ISDNTA_PKG}/isdnta-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME isdnta.png)
# Loaded on demand by bash-completion, by the command's name.
install(FILES ${ISDNTA_PKG}/isdnta.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME isdnta)

# Compressed copies of packaging/<name> in the build folder, built with `all`.
set(ISDNTA_GZIPPED)
foreach(name isdnta.1 isdnta-sim.1 changelog)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/packaging
    COMMAND gzip -9n -c ${ISDNTA_PKG}/${name} > ${out}
    DEPENDS ${ISDNTA_PKG}/${name}
    VERBATIM)
  list(APPEND ISDNTA_GZIPPED ${out})
endforeach()
add_custom_target(isdnta-packaging-files ALL DEPENDS ${ISDNTA_GZIPPED})

set(ISDNTA_GZ ${CMAKE_CURRENT_BINARY_DIR}/packaging)
install(FILES ${ISDNTA_GZ}/isdnta.1.gz ${ISDNTA_GZ}/isdnta-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(ISDNTA_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/isdnta)
# The README for the installed programs; the source tree's speaks of the build.
install(FILES ${ISDNTA_PKG}/README.md ${ISDNTA_PKG}/copyright ${ISDNTA_GZ}/changelog.gz
        DESTINATION ${ISDNTA_DOCDIR})

# cpack -G DEB in the build folder. The file name and architecture come from
# dpkg; the dependencies from dpkg-shlibdeps on the installed binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME isdnta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "isdnta developers")
set(CPACK_PACKAGE_CONTACT "isdnta developers <isdnta@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "maintenance tool for an ISDN terminal adapter")
# The long description; cpack indents it and marks the empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "isdnta finds an ISDN terminal adapter on one of the serial ports COM1 to
COM8, shows its firmware version, loads new firmware into it, and reads and
changes its ISDN and analogue-port settings, in a Qt 6 window.

The package also holds isdnta-sim, an emulated adapter served on a
pseudo-terminal, to try the tool without hardware.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the features need beyond the libraries: a CJK font for the Chinese
# sets (boxes without one), Qt's translations for its own buttons and
# dialogs, and bash-completion to load the completion.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei | fonts-arphic-uming, qt6-translations-l10n, bash-completion")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Root-owned, and directories the way dpkg makes them.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
