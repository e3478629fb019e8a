# The editor window's input side: keyboard, cursors, file drops and pop-up
# menus, added to the X11 target. Menus draw with the run time's own code.
target_sources(kaltrop_x11 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/cursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/input_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popup_menu_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xdnd.cpp)
pkg_check_modules(X11_INPUT REQUIRED IMPORTED_TARGET xkbcommon xkbcommon-x11 xcb-xkb xcb-cursor)
target_link_libraries(kaltrop_x11 PUBLIC PkgConfig::X11_INPUT kaltrop_jsfx)
# Tests play the user through XTest.
pkg_check_modules(XCB_XTEST REQUIRED IMPORTED_TARGET GLOBAL xcb-xtest)
