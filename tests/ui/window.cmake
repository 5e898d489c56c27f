# Tests of ui/ (window), relative to tests/ui/.
list(APPEND UI_TEST_SOURCES
  CoreBasicUICommandsTest.cpp
  MsgBoxTest.cpp
  UiHelpersTest.cpp
  UiTestSupport.h
  WindowTVXTest.cpp
  FrameworkActivation.cpp
  # Activation against another client's window, on an X server of its own.
  ActivateApplicationTest.cpp
)
