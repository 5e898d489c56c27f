list(APPEND WINDOWS_SOURCES
  SystemProfileWorker.h
  ccBugReporter.cpp ccBugReporter.h
  BugReporterHost_p.h
  wndBugReporter.cpp wndBugReporter.h
  wndBugReporterInteractive.cpp wndBugReporterInteractive.h
  wndBugReporterFloating.cpp wndBugReporterFloating.h)
