# The bug-report form and its windows, sending to the service tool.
list(APPEND WINDOWS_TEST_SOURCES
  ../common/ServiceTool.cpp ../common/ServiceTool.h
  ccBugReporterTest.cpp)
