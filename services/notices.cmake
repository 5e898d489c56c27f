list(APPEND SERVICES_SOURCES WebNotices.cpp WebNotices.h)
set_source_files_properties(WebNotices.cpp PROPERTIES COMPILE_DEFINITIONS VELTANE_SHORT_VERSION="${PROJECT_VERSION}")
