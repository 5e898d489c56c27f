// Allowed: the framework uses the toolkit.
#include <QString>
