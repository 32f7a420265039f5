#include "platform/desktop/DeviceRating.h"
