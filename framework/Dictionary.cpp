#include "framework/Dictionary.h"
