#include "framework/Variant.h"
