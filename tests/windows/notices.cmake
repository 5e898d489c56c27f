list(APPEND WINDOWS_TEST_SOURCES
  NoticeWindowsTestSupport.h
  wndWebNoticeTest.cpp
  wndRateTest.cpp
  wndAboutTest.cpp
  wndLocalHelpViewerTest.cpp
  ../common/ServiceTool.cpp ../common/ServiceTool.h
  ../common/XServer.cpp ../common/XServer.h)
# The help window's tests read the manual that ships, from the sources.
set_source_files_properties(wndLocalHelpViewerTest.cpp PROPERTIES
  COMPILE_DEFINITIONS VELTANE_SOURCE_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
