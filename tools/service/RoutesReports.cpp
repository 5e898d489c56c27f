#include "ServiceOptions.h"

#include <httplib.h>

void AddReportRoutes(httplib::Server&, const ServiceOptions&) {}
