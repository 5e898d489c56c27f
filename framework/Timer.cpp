#include "framework/Timer.h"
