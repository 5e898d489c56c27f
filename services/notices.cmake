list(APPEND SERVICES_SOURCES WebNotices.cpp WebNotices.h)
