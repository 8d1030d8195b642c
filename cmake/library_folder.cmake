# Adds every source of the calling folder (and its sub-folders) to the library.
function(orvapi_add_folder_sources)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    target_sources(orvapi_internal PRIVATE ${sources})
  endif()
endfunction()
