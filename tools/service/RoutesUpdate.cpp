#include "ServiceOptions.h"

#include <httplib.h>

void AddUpdateRoutes(httplib::Server&, const ServiceOptions&) {}
