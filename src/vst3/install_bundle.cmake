# Copies the built bundle into the user's VST 3 folder (~/.vst3), replacing
# an older copy. Run with -DBUNDLE=<path to Kaltrop.vst3>.
if(NOT BUNDLE OR NOT EXISTS "${BUNDLE}")
  message(FATAL_ERROR "No bundle at '${BUNDLE}'")
endif()
if(NOT DEFINED ENV{HOME} OR "$ENV{HOME}" STREQUAL "")
  message(FATAL_ERROR "HOME is not set")
endif()
get_filename_component(name "${BUNDLE}" NAME)
set(target "$ENV{HOME}/.vst3/${name}")
file(REMOVE_RECURSE "${target}")
file(MAKE_DIRECTORY "$ENV{HOME}/.vst3")
file(COPY "${BUNDLE}" DESTINATION "$ENV{HOME}/.vst3")
message(STATUS "Installed ${target}")
