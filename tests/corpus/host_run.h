// A method run as a host runs it: an input the user leaves off holds the
// default its catalogue entry lists, not the module's own fallback for an
// unconnected input. A case that sets an input replaces its default.
#pragma once

#include <string>

#include "module_run.h"

namespace corpus {

// Gives every number, flag and string input of the run's method that lists a
// default that default, as the command-line host fills an input left off.
void FillListedDefaults(module_test::MethodRun& run);

struct HostRun : module_test::MethodRun {
  HostRun(const std::string& module, const std::string& id, talvix::Inspection* inspection = nullptr)
      : MethodRun(module, id, inspection) {
    FillListedDefaults(*this);
  }
};

}  // namespace corpus
