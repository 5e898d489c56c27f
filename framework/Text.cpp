#include "framework/Text.h"
