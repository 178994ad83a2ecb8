#pragma once
// Sets or unsets an environment variable for one scope and puts the old value
// back afterwards.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "tests/support/test_system.h"

namespace varnel::tests {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
    if (const char* old = std::getenv(m_name.c_str())) m_old = old;
    SetEnvironmentValue(m_name, value);
  }
  ~ScopedEnv() { SetEnvironmentValue(m_name, m_old); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

}  // namespace varnel::tests
