#include "framework/Thread.h"
