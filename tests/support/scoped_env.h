#pragma once
// Sets or removes environment variables for one test and puts the old values
// back afterwards, so that drive mappings and lock folders point at a
// temporary folder only while the test runs.

#include <map>
#include <optional>
#include <stdlib.h>
#include <string>

namespace vantrel::testing {

// The process environment as the C run-time and child processes see it
// (environment_posix.cpp, environment_win.cpp).
void SetVariable(const std::string& name, const std::string& value);
void UnsetVariable(const std::string& name);

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        SetVariable(name, *value);
      } else {
        UnsetVariable(name);
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& name, const std::string& value) {
    Save(name);
    SetVariable(name, value);
  }
  void Unset(const std::string& name) {
    Save(name);
    UnsetVariable(name);
  }

 private:
  void Save(const std::string& name) {
    if (saved_.count(name) != 0) return;
    const char* old = getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace vantrel::testing
