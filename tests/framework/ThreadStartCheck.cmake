# Every thread the program starts goes through fw::CrashSignals::StartThread,
# which gives it an alternate signal stack first: a thread started any other
# way has none, and a stack overflow on it ends the process without a report.
# Checked on the program's sources (the layers and the tools); the helper
# itself is the one place that makes a std::thread. Threads of a pool that
# the toolkit runs (QThreadPool) and of the sound mixer call PrepareThread at
# the top of their task instead, and are not starts of ours.
#
#   cmake -DROOT=<source folder> -P ThreadStartCheck.cmake
#
# Prints every raw start and fails when there is one.

if(NOT ROOT)
  message(FATAL_ERROR "ThreadStartCheck: ROOT is not set")
endif()

set(folders framework rbgl sprites core ui game windows services app tools)
# A thread made right there: std::thread(...), std::thread{...},
# std::thread name(...), std::jthread alike, pthread_create, std::async.
set(start_regex "std::j?thread[ \t]*[({]|std::j?thread[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[({]|pthread_create|std::async[ \t]*[(<]|SDL_CreateThread")

set(starts 0)
foreach(folder IN LISTS folders)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    continue()
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false
    "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.cc")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${ROOT}" "${file}")
    if(rel STREQUAL "framework/CrashSignals.cpp" OR rel STREQUAL "framework/CrashSignals.h")
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "${start_regex}")
    foreach(line IN LISTS lines)
      # What a comment says starts nothing.
      if(line MATCHES "^[ \t]*//")
        continue()
      endif()
      string(STRIP "${line}" shown)
      message("${rel}: starts a thread without its signal stack (use fw::CrashSignals::StartThread): ${shown}")
      math(EXPR starts "${starts} + 1")
    endforeach()
  endforeach()
endforeach()

if(starts GREATER 0)
  message(FATAL_ERROR "${starts} thread start(s) without a signal stack")
endif()
message("every thread starts with its signal stack")
