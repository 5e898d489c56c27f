#include "ServiceOptions.h"

#include <httplib.h>

void AddNoticeRoutes(httplib::Server&, const ServiceOptions&) {}
