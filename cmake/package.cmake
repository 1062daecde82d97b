# The Debian package, built by CPack (scripts/package): the installed programs, manual pages
# and documentation under /usr, the run-time dependencies computed by dpkg-shlibdeps from
# what the programs load (the C library alone).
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
  "node's files and runs the registered door, for a trial under inetd or a"
  "systemd socket unit.")
set(CW_PACKAGE_MAINTAINER "The Charmwright developers <charmwright@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CW_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
