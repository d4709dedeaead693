# Layers: one static library per folder of src/, whose sources see only what
# it names. Each target gets an include root of its own in the build tree
# holding links to the folders (or single headers) it may include, so that
# including anything else fails to compile.

# kavel_sees(TARGET ENTRY...): TARGET's sources may include ENTRY, a folder
# below src/ ("ui/terminal") or one header ("engine/progress_state.h").
function(kavel_sees target)
  set(root ${CMAKE_BINARY_DIR}/layers/${target})
  file(REMOVE_RECURSE ${root})
  foreach(entry ${ARGN})
    get_filename_component(parent ${root}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${entry} ${root}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PRIVATE ${root})
  target_compile_options(${target} PRIVATE ${KAVEL_WARNINGS})
endfunction()

# kavel_layer(TARGET FOLDER [ENTRY...] [EXCLUDE FILE...]): the library of
# the sources of src/FOLDER but the EXCLUDEd ones, which see FOLDER and
# every ENTRY.
function(kavel_layer target folder)
  cmake_parse_arguments(LAYER "" "" "EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  foreach(excluded ${LAYER_EXCLUDE})
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/src/${folder}/${excluded})
  endforeach()
  add_library(${target} STATIC ${sources} ${CMAKE_BINARY_DIR}/empty.cpp)
  kavel_sees(${target} ${folder} ${LAYER_UNPARSED_ARGUMENTS})
endfunction()
