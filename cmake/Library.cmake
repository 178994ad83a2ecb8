# varnel_library(NAME SOURCES ... [PUBLIC ...] [PRIVATE ...]): one static
# library of ours, included from the source root, built with our warnings.
function(varnel_library name)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE} varnel_warnings)
endfunction()
