# The common step of the checks that read the code line by line:
#
#   refuse_lines(<folders> <exempt files> <pattern> <rule> <count variable>)
#
# Every line of code (not a comment) in the sources of the folders (relative
# to ROOT) that matches the pattern is a breach: it is printed as
# "<file>: <rule>: <line>" and counted into the variable. The exempt files
# (relative to ROOT) are not read; nor is the layering check's fixture.

function(refuse_lines folders exempt pattern rule count)
  set(n 0)
  foreach(folder IN LISTS folders)
    if(NOT IS_DIRECTORY "${ROOT}/${folder}")
      continue()
    endif()
    file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
      "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc"
      "${ROOT}/${folder}/*.inc")
    list(FILTER files EXCLUDE REGEX "layering-fixture/")
    foreach(rel IN LISTS files)
      list(FIND exempt "${rel}" is_exempt)
      if(is_exempt GREATER_EQUAL 0)
        continue()
      endif()
      file(STRINGS "${ROOT}/${rel}" lines REGEX "${pattern}")
      foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*//")
          continue()
        endif()
        string(STRIP "${line}" shown)
        message("${rel}: ${rule}: ${shown}")
        math(EXPR n "${n} + 1")
      endforeach()
    endforeach()
  endforeach()
  math(EXPR total "${${count}} + ${n}")
  set(${count} ${total} PARENT_SCOPE)
endfunction()
