#include "platform/device.h"
