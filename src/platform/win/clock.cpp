/*
 * Converts a time_t to local calendar parts with localtime_s, returning false on failure.
 */
#include <ctime>

#include "platform/native.h"

namespace vantrel::platform::native {

bool LocalTimeParts(std::time_t now, std::tm& parts) { return localtime_s(&parts, &now) == 0; }

}  // namespace vantrel::platform::native
