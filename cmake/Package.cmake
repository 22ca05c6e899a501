# The Debian package, built by CPack from the install rules (scripts/package).
# Library dependencies are computed by dpkg-shlibdeps; the programs we only
# run (7z, a folder chooser) and the CJK font are listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME svassistant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "SvAssistant developers")
# CPack makes the summary the synopsis and indents the text below it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "local large-language-model installer (SV模型管家)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "SvAssistant installs the Ollama runtime, a language model and the Chatbox
chat client from a vendor's catalogue in a few clicks, starts the runtime and
opens the chat client. The package holds the wizard (svassistant), its
terminal companion (svtool) and the reference catalogue service (svservice).")
set(CPACK_PACKAGE_CONTACT "SvAssistant developers <svassistant@example.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, p7zip-full")
# "更改目录" asks the desktop portal's file chooser first, then zenity or
# kdialog; without any of them the folder can still be typed, so one of them is
# recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-desktop-portal-gtk | xdg-desktop-portal-kde | zenity | kdialog")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Programs go in stripped; their debug information (for `svtool crash-read`
# on a user's dump) goes into the svassistant-dbgsym package beside it.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
include(CPack)
