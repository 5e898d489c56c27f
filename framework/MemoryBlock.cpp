#include "framework/MemoryBlock.h"
