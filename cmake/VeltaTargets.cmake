# Helpers shared by every folder's CMakeLists.

# Every executable of ours links the process-wide allocation guard.
function(velta_executable name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE velta_alloc_guard)
endfunction()
