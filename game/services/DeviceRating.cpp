/*
 * Asks the installed rating on each call, or answers 3.0 without one.
 */
#include "game/services/DeviceRating.h"

float DeviceRating::average() { return current_ != nullptr ? current_->averageScore() : 3.0f; }
