# Tests of ui/ (controls), relative to tests/ui/.
list(APPEND UI_TEST_SOURCES
  TextAreaUndoTest.cpp
  TextFieldUndoTest.cpp
  ComboBoxUndoTest.cpp
  DateFieldTVXTest.cpp
  CheckboxTVXTest.cpp
  CanvasTVXTest.cpp
  TexturedButtonTVXTest.cpp
  UtilityButtonBarTest.cpp
  HTMLViewerTVXTest.cpp
  CrossToolbarTVXTest.cpp
  PictureTVXTest.cpp
  # The clipboard tests run on an X server of their own.
  ../common/XServer.cpp ../common/XServer.h
)
