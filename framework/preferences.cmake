# Page and tab panels for the preferences window and its panes.
target_sources(veltane_framework PRIVATE PagePanel.cpp PagePanel.h)
