#include "framework/DateTime.h"
