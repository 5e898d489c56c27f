// An example the layering check must refuse: the toolkit above the framework.
#include <QString>
