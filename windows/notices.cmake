list(APPEND WINDOWS_SOURCES
  DocumentWindowLayout_p.h
  UtilityWindows.cpp UtilityWindows.h
  wndAbout.cpp wndAbout.h
  wndLocalHelpViewer.cpp wndLocalHelpViewer.h
  wndRate.cpp wndRate.h
  wndWebNotice.cpp wndWebNotice.h)
