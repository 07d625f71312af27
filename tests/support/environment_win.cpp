#include <stdlib.h>

#include "support/scoped_env.h"

namespace vantrel::testing {

// _putenv_s updates the C run-time's copy, which getenv reads, and the
// process environment that children inherit; an empty value removes the name,
// so an empty setting cannot be made here.
void SetVariable(const std::string& name, const std::string& value) {
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetVariable(const std::string& name) { _putenv_s(name.c_str(), ""); }

}  // namespace vantrel::testing
