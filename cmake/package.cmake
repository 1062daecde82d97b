# The Debian package, built by CPack (scripts/package): the programs in /usr/games, their
# manual pages and documents under /usr/share, and the trial service (package/): its units,
# settings, examples and maintainer scripts. The run-time dependencies are computed by
# dpkg-shlibdeps from what the programs load (the C library alone), and adduser for the
# maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME charmwright)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Charmwright developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "in-game module for Legend of the Red Dragon, for BBS nodes on Linux")
# The long description as Debian shows it: lines of under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Charmwright is an in-game module for the BBS door game Legend of the Red"
  "Dragon, built as native Linux programs: the door cwright1, which a caller"
  "reaches from the host game's menu of other places (a walk through a misty"
  "forest to a cottage where spells of strength, gold and charm are sold), the"
  "installer cwsetup, and cwhost, a stand-in for the host game that makes a"
  "node's files and runs the registered door."
  "."
  "The package also holds a trial service, off until the system operator"
  "enables it: the system user charmwright, a telnet socket unit with its"
  "sandboxed visit service, and examples for inetd and for SSH.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CW_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "openbsd-inetd | inet-superserver, openssh-server")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/package/postinst ${PROJECT_SOURCE_DIR}/package/prerm
    ${PROJECT_SOURCE_DIR}/package/postrm ${PROJECT_SOURCE_DIR}/package/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package's parts of the install: the programs in games/ and the trial service
# (cw_package), the manual pages and documents (cw_documents); not the programs in bin/.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};cw_package;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};cw_documents;/")
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
