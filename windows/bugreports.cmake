list(APPEND WINDOWS_SOURCES
  SystemProfileWorker.h)
