// The DevTools types by name only, for headers that pass them along without
// looking inside. The JSON library's full header is heavy to compile, so
// only the files that read or build messages include it (connection.h).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace orba::browser::devtools {

using Json = nlohmann::json;
struct Reply;
class Connection;

}  // namespace orba::browser::devtools
