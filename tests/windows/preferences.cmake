# The preferences window and its Debug pane.
list(APPEND WINDOWS_TEST_SOURCES
  PreferencesTestSupport.h
  ccDebugSettingsTest.cpp
  wndPreferencesTest.cpp)
