# Fails when a quoted #include of the library or the demonstration program
# runs against the layers, and lists every such include as file:line.
#
#   cmake -DSOURCE_DIR=<clone> -P check_include_floors.cmake
#
# The floors, lowest first: foundation, protocol, events, dispatcher, api. A
# file may include its own top-level folder and the floors below it.
# storage stands aside on foundation alone: it includes only foundation, and
# no other folder of the library includes it (its users are the tests, the
# benchmarks and the fuzz targets). demo includes only the public headers
# and its own files. A public header (<folder>/include/...) is installed for
# clients, so it includes only public headers. Only the top-level folder
# counts: sub-folders are rooms of their floor. stand_in/, bench/ and tests/
# are outside the rule.
#
# Besides, two files of different top-level folders must not include each
# other; a source and its header count as one file (a public header's source
# may lie anywhere in its folder).

cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "pass -DSOURCE_DIR=<source folder>")
endif()

set(floor_foundation 1)
set(floor_protocol 2)
set(floor_events 3)
set(floor_dispatcher 4)
set(floor_api 5)
set(ruled_folders foundation protocol events dispatcher api storage demo)
set(tool_folders stand_in bench tests)

file(GLOB public_roots LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*/include)

function(top_folder path out)
  string(REGEX REPLACE "/.*" "" top "${path}")
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# The source-relative path the include names, or "" when it names no file of
# the clone (a system or generated header).
function(resolve_include from_dir name out)
  set(candidates ${from_dir}/${name} ${name})
  foreach(root ${public_roots})
    list(APPEND candidates ${root}/${name})
  endforeach()
  top_folder(${from_dir} from_top)
  if(from_top STREQUAL "demo")
    list(APPEND candidates demo/${name})
  endif()
  foreach(candidate ${candidates})
    cmake_path(NORMAL_PATH candidate)
    if(EXISTS ${SOURCE_DIR}/${candidate} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${candidate})
      set(${out} ${candidate} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(is_public path out)
  if(path MATCHES "^[^/]+/include/")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Empty when `from` may include `to`, else the reason.
function(include_fault from to out)
  top_folder(${from} from_top)
  top_folder(${to} to_top)
  is_public(${from} from_public)
  is_public(${to} to_public)
  set(fault "")
  if(from_public AND NOT to_public)
    set(fault "a public header includes a private one")
  elseif(to_top IN_LIST tool_folders)
    set(fault "library code includes ${to_top}/")
  elseif(from_top STREQUAL to_top)
  elseif(from_top STREQUAL "demo")
    if(NOT to_public)
      set(fault "demo/ includes more than the public headers")
    endif()
  elseif(to_top STREQUAL "demo")
    set(fault "${from_top}/ includes demo/")
  elseif(from_top STREQUAL "storage")
    if(NOT to_top STREQUAL "foundation")
      set(fault "storage/ includes ${to_top}/: it stands on foundation/ alone")
    endif()
  elseif(to_top STREQUAL "storage")
    set(fault "${from_top}/ includes storage/, which no other folder of the library includes")
  elseif(NOT floor_${to_top} LESS floor_${from_top})
    set(fault "${from_top}/ includes ${to_top}/, a higher floor")
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

# "file:line" of the include of `name` in `file`.
function(include_place file name out)
  file(READ ${SOURCE_DIR}/${file} content)
  string(REGEX MATCH "#[ \t]*include[ \t]*\"${name}\"" directive "${content}")
  string(FIND "${content}" "${directive}" position)
  string(SUBSTRING "${content}" 0 ${position} before)
  string(REGEX MATCHALL "\n" newlines "${before}")
  list(LENGTH newlines line)
  math(EXPR line "${line} + 1")
  set(${out} "${file}:${line}" PARENT_SCOPE)
endfunction()

# A file and its counterpart: the path without its suffix; a public header
# pairs with the source of its name anywhere in its folder.
function(unit_of path out)
  string(REGEX REPLACE "\\.[^./]*$" "" unit "${path}")
  get_filename_component(stem ${path} NAME_WE)
  top_folder(${path} top)
  if(EXISTS ${SOURCE_DIR}/${top}/include/orvapi/${stem}.h OR EXISTS ${SOURCE_DIR}/${top}/include/${stem}.h)
    set(unit ${top}/${stem})
  endif()
  set(${out} ${unit} PARENT_SCOPE)
endfunction()

set(faults "")
set(edges "")
set(globs "")
foreach(folder ${ruled_folders})
  list(APPEND globs ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp)
endforeach()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${globs})
list(SORT files)

foreach(file ${files})
  get_filename_component(dir ${file} DIRECTORY)
  unit_of(${file} from_unit)
  file(STRINGS ${SOURCE_DIR}/${file} directives REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(directive ${directives})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" name "${directive}")
    resolve_include(${dir} ${name} target)
    if(target STREQUAL "")
      continue()
    endif()
    include_fault(${file} ${target} fault)
    if(NOT fault STREQUAL "")
      include_place(${file} ${name} place)
      list(APPEND faults "${place}: #include \"${name}\": ${fault}")
    endif()
    unit_of(${target} to_unit)
    top_folder(${file} from_top)
    top_folder(${target} to_top)
    if(NOT from_top STREQUAL to_top)
      list(APPEND edges "${from_unit}>${to_unit}")
      set(place_of_${from_unit}>${to_unit} "${file}|${name}")
    endif()
  endforeach()
endforeach()

set(reported "")
foreach(edge ${edges})
  string(REPLACE ">" ";" ends ${edge})
  list(GET ends 0 a)
  list(GET ends 1 b)
  if("${b}>${a}" IN_LIST edges AND NOT "${b}>${a}" IN_LIST reported)
    list(APPEND reported ${edge})
    foreach(pair "${a}>${b}" "${b}>${a}")
      string(REPLACE "|" ";" where "${place_of_${pair}}")
      list(GET where 0 file)
      list(GET where 1 name)
      include_place(${file} ${name} place)
      list(APPEND faults "${place}: #include \"${name}\": ${a} and ${b} include each other")
    endforeach()
  endif()
endforeach()

if(faults)
  list(LENGTH faults count)
  string(REPLACE ";" "\n" listing "${faults}")
  message("${listing}")
  message(FATAL_ERROR "${count} include(s) run against the layers")
endif()
message(STATUS "every include runs down the floors")
