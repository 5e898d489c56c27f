# Sources of ui/ (controls), relative to ui/.
list(APPEND UI_SOURCES
  UndoFieldSupport.cpp UndoFieldSupport.h UndoFieldSteps.h
  TextAreaUndo.cpp TextAreaUndo.h
  TextFieldUndo.cpp TextFieldUndo.h
  ComboBoxUndo.cpp ComboBoxUndo.h
  DateFieldTVX.cpp DateFieldTVX.h
  CheckboxTVX.cpp CheckboxTVX.h
  CanvasTVX.cpp CanvasTVX.h
  TexturedButtonTVX.cpp TexturedButtonTVX.h
  UtilityButtonBar.cpp UtilityButtonBar.h
  AlertCanvas.cpp AlertCanvas.h
  ApplicationIconCanvas.cpp ApplicationIconCanvas.h
  HTMLViewerTVX.cpp HTMLViewerTVX.h
  ButtonInterfaceTVX.h
  CrossToolbarItemTVX.h
  NSToolbarTVX.cpp NSToolbarTVX.h
  RBToolbarTVX.cpp RBToolbarTVX.h
  CrossToolbarTVX.cpp CrossToolbarTVX.h
)
