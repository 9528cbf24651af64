# `cmake --install build --prefix DIR`: the programs in DIR/bin, the app's resources in
# DIR/share/wordvane/resources (found from the installed binary), and the icon and menu entry in
# the usual XDG places.
include(GNUInstallDirs)
foreach(program wordvane wordvane-service wordvane-course)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/app/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wordvane/resources)
install(FILES ${CMAKE_SOURCE_DIR}/app/resources/Pictures/appIcon.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME wordvane.svg)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/wordvane.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The demo launcher of the menu entry, and what it needs from the source tree: the course builder's
# word lists and the demo account's script.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/wordvane-demo DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/demo-account.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/wordvane)
install(FILES ${CMAKE_SOURCE_DIR}/course/blocklist.txt ${CMAKE_SOURCE_DIR}/course/translation-cache.tsv
  DESTINATION ${CMAKE_INSTALL_DATADIR}/wordvane/course)
