#include "platform/instance_guard.h"

namespace vantrel::platform {

InstanceGuard::~InstanceGuard() { Release(); }

}  // namespace vantrel::platform
