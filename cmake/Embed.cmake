# Turns text files into C++ string constants so that the programs carry their schema and seed.
function(tolvanik_embed OUT_VAR)
  set(out_cpp ${CMAKE_CURRENT_BINARY_DIR}/EmbeddedResources.cpp)
  set(args)
  foreach(pair IN LISTS ARGN)
    string(REPLACE "=" ";" parts ${pair})
    list(GET parts 0 symbol)
    list(GET parts 1 file)
    list(APPEND args ${symbol} ${file})
    list(APPEND deps ${file})
  endforeach()
  list(JOIN args "|" joined)
  add_custom_command(
    OUTPUT ${out_cpp}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out_cpp} "-DITEMS=${joined}" -P ${PROJECT_SOURCE_DIR}/cmake/EmbedScript.cmake
    DEPENDS ${deps} ${PROJECT_SOURCE_DIR}/cmake/EmbedScript.cmake
    COMMENT "Embedding resources"
    VERBATIM)
  set(${OUT_VAR} ${out_cpp} PARENT_SCOPE)
endfunction()
