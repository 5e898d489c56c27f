# Software update: the version check, the appcast updater's wrapper and
# their set-up.
list(APPEND SERVICES_SOURCES
  LegacyUpdateEngine.cpp LegacyUpdateEngine.h
  SparkleTVX.cpp SparkleTVX.h
  SoftwareUpdate.cpp SoftwareUpdate.h)
