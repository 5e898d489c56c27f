# Rules of the sources that go beyond which layer includes which, checked by
# LayeringCheck.cmake over the same tree (included from there):
#
# - Above the framework the program calls no system interface but OpenGL:
#   it includes the C++ standard library (and the C headers it is made of),
#   OpenGL's headers and the compiler's own (vector intrinsics, the
#   runtime's demangler); what it needs of the system it asks of fw.
# - A private header (..._p.h) is for its own folder everywhere: the tools,
#   the benchmarks and the shared test code read none of another folder.
#   (The fuzz entries are tests of every loader, and may.)
# - The program reads the time only through fw::System's and fw::DateTime's
#   injectable clocks. The waits are the exception: a fiber's sleep and a
#   download's deadline across its redirects run on the event loop's real
#   time, as the timers that end them do.
# - Inside the framework, text and bytes cross to the toolkit's types only
#   through framework/base/QtText_p.h.
#
# Lines that are comments are not read as code.

set(source_rules_layers_above ${layers})
list(REMOVE_ITEM source_rules_layers_above framework)

# What the layers above the framework may include in angle brackets.
set(source_rules_c_headers
  assert ctype errno fenv float inttypes limits locale math setjmp signal stdarg stdbool stddef stdint
  stdio stdlib string time uchar wchar wctype)
list(JOIN source_rules_c_headers "|" source_rules_c_alternatives)
set(allowed_system_regex
  "^([a-z_]+|(${source_rules_c_alternatives})\\.h|GL/(gl|glu|glext)\\.h|[a-z]*intrin\\.h|cxxabi\\.h)$")

# A read of a clock that bypasses the injectable ones.
set(clock_read_regex
  "(steady_clock|system_clock|high_resolution_clock|clock_gettime|gettimeofday|std::time[ \t]*\\(|[^A-Za-z0-9_.>]time[ \t]*\\([ \t]*(nullptr|NULL|0)[ \t]*\\)|QDateTime::current|QElapsedTimer|QTime::currentTime|SDL_GetTicks)")
# The clocks themselves, and the waits on real time.
set(clock_owners
  framework/base/System.cpp framework/base/DateTime.cpp framework/system/Thread.cpp
  windows/wndUpdateAvailable.h windows/wndUpdateAvailable.cpp)

# A conversion between the program's text (UTF-8 in std::string) or bytes
# and the toolkit's strings and byte arrays.
set(qt_conversion_regex
  "(QString::fromStdString|QString::fromUtf8|QString::fromLatin1|QString::fromLocal8Bit|QByteArray::fromStdString|\\.toStdString[ \t]*\\()")

function(source_rules_report file message)
  message("${file}: ${message}")
  math(EXPR n "${source_rule_breaches} + 1")
  set(source_rule_breaches ${n} PARENT_SCOPE)
endfunction()

# The files of one folder of the tree, relative to the root.
function(source_rules_files folder out)
  set(found "")
  if(IS_DIRECTORY "${ROOT}/${folder}")
    file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${ROOT}"
      "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc"
      "${ROOT}/${folder}/*.inc")
    list(FILTER found EXCLUDE REGEX "layering-fixture/")
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(check_system_headers)
  set(source_rule_breaches 0)
  foreach(layer IN LISTS source_rules_layers_above)
    source_rules_files(${layer} files)
    foreach(rel IN LISTS files)
      file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*$" "\\1" target "${line}")
        # The toolkit and the libraries are refused by the layering itself.
        if(target MATCHES "${foreign_regex}" OR target MATCHES "${allowed_system_regex}")
          continue()
        endif()
        source_rules_report("${rel}" "includes <${target}>: above the framework only the C++ standard library, OpenGL and the compiler's own headers are used (ask fw for the system)")
      endforeach()
    endforeach()
  endforeach()
  set(source_rule_breaches ${source_rule_breaches} PARENT_SCOPE)
endfunction()

# The layers' own files and their tests are checked by the layering; here
# the rest of the tree.
function(check_private_headers_elsewhere)
  set(source_rule_breaches 0)
  set(folders tools bench)
  file(GLOB test_folders LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/tests/*")
  foreach(folder IN LISTS test_folders)
    get_filename_component(name "${folder}" NAME)
    list(FIND layers "${name}" is_layer)
    if(IS_DIRECTORY "${ROOT}/${folder}" AND is_layer LESS 0 AND NOT name STREQUAL "fuzz")
      list(APPEND folders "${folder}")
    endif()
  endforeach()
  foreach(folder IN LISTS folders)
    source_rules_files(${folder} files)
    foreach(rel IN LISTS files)
      get_filename_component(own_dir "${rel}" DIRECTORY)
      file(STRINGS "${ROOT}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]*_p\\.h[>\"]")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" target "${line}")
        set(path "${target}")
        if(line MATCHES "\"" AND EXISTS "${ROOT}/${own_dir}/${target}")
          get_filename_component(resolved "${ROOT}/${own_dir}/${target}" ABSOLUTE)
          file(RELATIVE_PATH path "${ROOT}" "${resolved}")
        endif()
        get_filename_component(header_folder "${path}" DIRECTORY)
        if(NOT header_folder STREQUAL own_dir)
          source_rules_report("${rel}" "includes \"${target}\": a private header (_p.h) is for its own folder (${header_folder}/) and its tests")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(source_rule_breaches ${source_rule_breaches} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/RefuseLines.cmake)

function(check_clock_reads)
  set(source_rule_breaches 0)
  refuse_lines("${layers}" "${clock_owners}" "${clock_read_regex}"
    "reads a clock of its own (use fw::System::Microseconds or fw::DateTime::Now)" source_rule_breaches)
  set(source_rule_breaches ${source_rule_breaches} PARENT_SCOPE)
endfunction()

function(check_qt_conversions)
  set(source_rule_breaches 0)
  refuse_lines(framework framework/base/QtText_p.h "${qt_conversion_regex}"
    "converts to or from the toolkit's strings in place (use framework/base/QtText_p.h)" source_rule_breaches)
  set(source_rule_breaches ${source_rule_breaches} PARENT_SCOPE)
endfunction()

# Adds the breaches of every rule above to `violations`.
function(check_source_rules)
  set(total 0)
  foreach(rule check_system_headers check_private_headers_elsewhere check_clock_reads check_qt_conversions)
    cmake_language(CALL ${rule})
    math(EXPR total "${total} + ${source_rule_breaches}")
  endforeach()
  math(EXPR all "${violations} + ${total}")
  set(violations ${all} PARENT_SCOPE)
endfunction()
