# Software update: the Updates pane and status walk, the update window's
# download and hand-over against the service tool, the version history.
list(APPEND WINDOWS_TEST_SOURCES
  ../common/ServiceTool.cpp ../common/PackageSigner.cpp
  ../ui/FrameworkActivation.cpp
  UpdateTestSupport.h
  ccSoftwareUpdateTest.cpp
  wndUpdateAvailableTest.cpp)
