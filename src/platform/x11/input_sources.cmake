# The editor window's input side: keyboard, cursors, file drops and pop-up
# menus, added to the X11 target.
target_sources(kaltrop_x11 PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/keyboard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xdnd.cpp)
pkg_check_modules(XKB REQUIRED IMPORTED_TARGET xkbcommon xkbcommon-x11 xcb-xkb)
target_link_libraries(kaltrop_x11 PUBLIC PkgConfig::XKB)
