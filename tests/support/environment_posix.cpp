/*
 * Sets and removes process environment variables through POSIX setenv and unsetenv, always
 * overwriting existing values.
 */
#include <stdlib.h>

#include "support/scoped_env.h"

namespace vantrel::testing {

void SetVariable(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

void UnsetVariable(const std::string& name) { unsetenv(name.c_str()); }

}  // namespace vantrel::testing
