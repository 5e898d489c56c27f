# Tests of ui/ (window), relative to tests/ui/.
list(APPEND UI_TEST_SOURCES
  WindowTVXTest.cpp
)
