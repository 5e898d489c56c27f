// Allowed: a folder of the framework includes its own folder, those below,
// and a private header of any of them.
#include "framework/controls/Window.h"
#include "framework/base/Ref.h"
#include "framework/graphics/Picture_p.h"
