#include "host_run.h"

#include "defaults.h"
#include "values.h"

namespace corpus {

void FillListedDefaults(module_test::MethodRun& run) {
  std::vector<talvix::ParamInfo> inputs, outputs;
  run.mod.readParameters(run.index, &inputs, &outputs);
  for (const talvix::ParamInfo& input : inputs) {
    const std::optional<std::string> text = modhost::ListedDefault(input);
    if (!text) continue;
    modhost::InputValues values;
    values.param = input;
    const std::string error = modhost::AddValue(values, *text);
    // A default that is no value of its type is a catalogue fault: the host
    // would leave the input unconnected and warn.
    if (!error.empty()) {
      ADD_FAILURE() << talvix::ToUtf8(input.name) << ": listed default \"" << *text << "\": " << error;
      continue;
    }
    modhost::ApplyValues(run.ctx, values);
  }
}

}  // namespace corpus
