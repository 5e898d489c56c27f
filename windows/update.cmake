# Software update: the Updates pane, the update window with its download and
# hand-over, the version history, and how update status reaches the panes.
list(APPEND WINDOWS_SOURCES
  ccSoftwareUpdate.cpp ccSoftwareUpdate.h
  SoftwareUpdateStatus.cpp SoftwareUpdateStatus.h
  UpdatePackageFiles.cpp UpdatePackageFiles.h
  wndUpdateAvailable.cpp wndUpdateAvailable.h
  wndVersionHistory.cpp wndVersionHistory.h)
