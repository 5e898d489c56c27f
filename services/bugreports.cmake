list(APPEND SERVICES_SOURCES BugReporter.cpp BugReporter.h ThreadSystemReport.cpp ThreadSystemReport.h)
