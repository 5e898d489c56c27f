# Sources of ui/ (window), relative to ui/.
list(APPEND UI_SOURCES
  ContainerTVX.cpp ContainerTVX.h
  CoreBasicUI.cpp CoreBasicUI.h CoreBasicUICommands.cpp
  CrossToolbarBaseTVX.h
  ExtensionGraphics.cpp ExtensionGraphics.h
  ExtensionMenu.cpp ExtensionMenu.h
  ExtensionRectControl.cpp ExtensionRectControl.h
  GlobalLocalization.cpp GlobalLocalization.h
  MenuItem_Window.cpp MenuItem_Window.h
  PictureTVX.cpp PictureTVX.h
  TimerWindowResizeWait.cpp TimerWindowResizeWait.h
  TimerWindowWaitNotFullScreen.cpp TimerWindowWaitNotFullScreen.h
  UndoResettableTVX.h
  WindowPrefs.h
  WindowTVX.cpp WindowTVX.h
  WindowTVX_NSWindowDelegate.cpp WindowTVX_NSWindowDelegate.h
  ccMsgBox.cpp ccMsgBox.h
  wndMsgBox.cpp wndMsgBox.h
)
