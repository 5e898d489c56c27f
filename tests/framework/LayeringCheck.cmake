# The layering rule, checked on the sources: layers, lowest first, are
# framework < rbgl < sprites < core < ui < game < windows < services < app.
# A layer includes only itself and layers below it, and nothing above the
# framework includes Qt, SDL, pugixml or Boost. A layer's tests include only
# that layer, the layers below and their tests (and the shared test code).
#
# Inside the game the folders have an order of their own, lowest first:
# content < enemies < combat < screens < play. A file of the game lives in
# one of them and includes only its own folder and the folders below; what a
# lower folder must call in a higher one goes through a small interface
# declared low. (The game's tests may use any folder of the game.)
#
# Inside the framework the folders are ordered the same way, lowest first:
# base < files < system < net < sound < graphics < controls < gl. A file of
# the framework lives in one of them and includes only its own folder and
# the folders below.
#
# A header named ..._p.h is private to its folder: only files of that folder
# include it, and the tests of its layer. The framework's private headers
# are the framework's as a whole (the seams between its folders and the
# toolkit), for any of its folders and its tests, but for no other layer.
#
# SourceRules.cmake adds the rules about system headers, private headers
# outside the layers, clock reads and the toolkit's strings.
#
#   cmake -DROOT=<source folder> -P LayeringCheck.cmake
#
# Prints every offending line and fails when there is one.

if(NOT ROOT)
  message(FATAL_ERROR "LayeringCheck: ROOT is not set")
endif()

set(layers framework rbgl sprites core ui game windows services app)
set(game_folders content enemies combat screens play)

function(rank_of name out)
  list(FIND layers "${name}" r)
  set(${out} ${r} PARENT_SCOPE)
endfunction()

# The framework's folders, lowest first.
set(framework_folders base files system net sound graphics controls gl)

# The folder whose files may include a private header at path, and the one
# a file at path counts as for them: the framework as a whole, elsewhere the
# file's own folder.
function(private_folder_of path out)
  if(path MATCHES "^framework/")
    set(${out} framework PARENT_SCOPE)
  else()
    get_filename_component(folder "${path}" DIRECTORY)
    set(${out} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

# A file rel of the layer in no folder of the layer's order of folders (the
# list named folders) is a breach. The file's rank in that order (-1 for
# none) goes to the variable named by a fifth argument, when there is one.
function(check_folder_of file rel layer folders)
  set(name "")
  if(rel MATCHES "^${layer}/([A-Za-z0-9_]+)/")
    set(name "${CMAKE_MATCH_1}")
  endif()
  list(FIND ${folders} "${name}" rank)
  if(rank LESS 0)
    string(REPLACE ";" " < " order "${${folders}}")
    message("${file}: lies in no folder of the ${layer}'s order (${order})")
    math(EXPR violations "${violations} + 1")
    set(violations ${violations} PARENT_SCOPE)
  endif()
  if(ARGC GREATER 4)
    set(${ARGV4} ${rank} PARENT_SCOPE)
  endif()
endfunction()

# An include by the framework's file rel of the path (from the root) that
# reaches up the framework's folders is a breach.
function(check_framework_folders file rel target path)
  if(NOT rel MATCHES "^framework/([A-Za-z0-9_]+)/")
    return()
  endif()
  set(own_name "${CMAKE_MATCH_1}")
  if(NOT path MATCHES "^framework/([A-Za-z0-9_]+)/")
    return()
  endif()
  set(their_name "${CMAKE_MATCH_1}")
  list(FIND framework_folders "${own_name}" own_rank)
  list(FIND framework_folders "${their_name}" their_rank)
  if(own_rank GREATER_EQUAL 0 AND their_rank GREATER own_rank)
    message("${file}: includes \"${target}\": the framework's ${own_name} folder may not include its ${their_name} folder above it")
    math(EXPR violations "${violations} + 1")
    set(violations ${violations} PARENT_SCOPE)
  endif()
endfunction()

set(foreign_regex "^(Q[A-Za-z0-9_]*|Qt[A-Za-z0-9_]*/.*|qt[a-z0-9_]*\\.h|SDL[^/]*|SDL2/.*|pugixml.*|pugiconfig.*|boost/.*)$")

set(violations 0)
foreach(kind source test)
  foreach(layer IN LISTS layers)
    if(kind STREQUAL "source")
      set(folder "${ROOT}/${layer}")
    else()
      set(folder "${ROOT}/tests/${layer}")
    endif()
    if(NOT IS_DIRECTORY "${folder}")
      continue()
    endif()
    rank_of(${layer} own)
    file(GLOB_RECURSE files LIST_DIRECTORIES false
      "${folder}/*.h" "${folder}/*.hpp" "${folder}/*.cpp" "${folder}/*.cc" "${folder}/*.inc")
    foreach(file IN LISTS files)
      # The check's own examples of what it refuses.
      file(RELATIVE_PATH rel "${ROOT}" "${file}")
      if(rel MATCHES "layering-fixture/")
        continue()
      endif()
      # The game's folder of a file of the game.
      set(own_folder -1)
      if(kind STREQUAL "source" AND layer STREQUAL "game")
        check_folder_of("${file}" "${rel}" game game_folders own_folder)
      endif()
      if(kind STREQUAL "source" AND layer STREQUAL "framework")
        check_folder_of("${file}" "${rel}" framework framework_folders)
      endif()
      file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
      get_filename_component(dir "${file}" DIRECTORY)
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" target "${line}")
        # A toolkit or library header above the framework.
        if(kind STREQUAL "source" AND NOT layer STREQUAL "framework" AND target MATCHES "${foreign_regex}")
          message("${file}: includes <${target}>: only the framework may use Qt, SDL, pugixml and Boost")
          math(EXPR violations "${violations} + 1")
          continue()
        endif()
        # Where the included file lives: from the root, or relative to the file.
        set(path "${target}")
        if(line MATCHES "\"" AND EXISTS "${dir}/${target}")
          get_filename_component(resolved "${dir}/${target}" ABSOLUTE)
          file(RELATIVE_PATH path "${ROOT}" "${resolved}")
        endif()
        if(path MATCHES "^tests/([A-Za-z0-9_]+)/")
          set(area test)
          set(other "${CMAKE_MATCH_1}")
        elseif(path MATCHES "^([A-Za-z0-9_]+)/")
          set(area source)
          set(other "${CMAKE_MATCH_1}")
        else()
          continue()
        endif()
        rank_of("${other}" theirs)
        if(theirs LESS 0)
          continue()
        endif()
        # A private header from outside its folder (its layer's tests aside).
        if(area STREQUAL "source" AND path MATCHES "_p\\.h$")
          private_folder_of("${path}" header_folder)
          private_folder_of("${rel}" own_dir)
          if(kind STREQUAL "source" AND NOT own_dir STREQUAL header_folder)
            message("${file}: includes \"${target}\": a private header (_p.h) is for its own folder (${header_folder}/) and its tests")
            math(EXPR violations "${violations} + 1")
            continue()
          elseif(kind STREQUAL "test" AND NOT other STREQUAL layer)
            message("${file}: includes \"${target}\": a private header (_p.h) is for its own folder (${header_folder}/) and its tests")
            math(EXPR violations "${violations} + 1")
            continue()
          endif()
        endif()
        if(area STREQUAL "test" AND kind STREQUAL "source")
          message("${file}: includes \"${target}\": code of the program includes no test code")
          math(EXPR violations "${violations} + 1")
        elseif(theirs GREATER own)
          message("${file}: includes \"${target}\": the ${layer} layer may not include the ${other} layer above it")
          math(EXPR violations "${violations} + 1")
        elseif(own_folder GREATER_EQUAL 0 AND area STREQUAL "source" AND path MATCHES "^game/([A-Za-z0-9_]+)/")
          set(their_folder_name "${CMAKE_MATCH_1}")
          list(FIND game_folders "${their_folder_name}" their_folder)
          if(their_folder GREATER own_folder)
            list(GET game_folders ${own_folder} own_folder_name)
            message("${file}: includes \"${target}\": the game's ${own_folder_name} folder may not include its ${their_folder_name} folder above it")
            math(EXPR violations "${violations} + 1")
          endif()
        endif()
        if(kind STREQUAL "source" AND layer STREQUAL "framework")
          check_framework_folders("${file}" "${rel}" "${target}" "${path}")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/SourceRules.cmake)
check_source_rules()

if(violations GREATER 0)
  message(FATAL_ERROR "LayeringCheck: ${violations} breach(es) of the layering")
endif()
message(STATUS "LayeringCheck: every include keeps to the layering")
