#include "framework/Random.h"
