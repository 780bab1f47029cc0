#pragma once

#include "main/AsyncRuntime.h"
#include "main/Startup.h"

namespace storvane::main {

// The start-up settings that the compiled-in configuration (storvane/config.h
// of the program being built) gives, with the I/O of `runtime`. Compiled into
// each program that opens the workspace, never into the library: every
// program links its own configuration.
StartupSettings settings_from_configuration(AsyncRuntime& runtime);

} // namespace storvane::main
