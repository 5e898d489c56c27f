list(APPEND SERVICES_TEST_SOURCES WebNoticesTest.cpp ../common/ServiceTool.cpp ../common/ServiceTool.h)
