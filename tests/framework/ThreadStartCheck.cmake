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

include(${CMAKE_CURRENT_LIST_DIR}/RefuseLines.cmake)
set(starts 0)
refuse_lines("${folders}" "framework/base/ThreadStart.cpp;framework/base/ThreadStart.h" "${start_regex}"
  "starts a thread without its signal stack (use fw::CrashSignals::StartThread)" starts)

if(starts GREATER 0)
  message(FATAL_ERROR "${starts} thread start(s) without a signal stack")
endif()
message("every thread starts with its signal stack")
