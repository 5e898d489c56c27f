# Software update: the version check and the appcast updater's wrapper.
list(APPEND SERVICES_TEST_SOURCES
  ../common/ServiceTool.cpp
  ../ui/FrameworkActivation.cpp
  LegacyUpdateEngineTest.cpp
  SparkleTVXTest.cpp)
