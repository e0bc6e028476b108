// A drawing file that reaches up into the app: against the order.
#include "app/settings.h"
#include "scale/map.h"
