# Adds every source of the calling folder (and its sub-folders) to the library,
# but those of a folder shared_library/: they belong to the shared library
# alone (what it exports under which version node), not to the objects that
# test programs link.
function(orvapi_add_folder_sources)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/shared_library/")
  if(sources)
    target_sources(orvapi_internal PRIVATE ${sources})
  endif()
endfunction()
