# Shared settings of every target of the project.
function(kovra_setup_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -fcoroutines)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER)
endfunction()

# Sources of a library are the files found under its folders, so that a new
# file needs no edit of the build files.
function(kovra_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
