# Every folder's sources are picked up by pattern, so adding a file needs no
# edit here.
function(kaltrop_glob out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
