// The content loader's report of a failure of its own.
#include "engine/data/LoadErrors.h"

#include "engine/core/Log.h"

namespace engine::load_detail {

void ReportInternal(LoadContext& ctx, std::string_view path, const char* what) {
  std::string line = std::string(path) + ": internal error while loading: " + what;
  LogError(line);
  ctx.errors.push_back(std::move(line));
}

}  // namespace engine::load_detail
