# The preferences window with its General pane and pane toolbar, and the
# Debug pane it embeds.
list(APPEND WINDOWS_SOURCES
  ccDebugSettings.cpp ccDebugSettings.h
  wndPreferences.cpp wndPreferences.h)
