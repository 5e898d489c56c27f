#include "framework/TextEncoding.h"
