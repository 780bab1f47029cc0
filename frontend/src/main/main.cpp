// The process entry: builds the asynchronous runtime and runs the start-up
// task on the main thread, with the settings of the compiled-in
// configuration and the user's keyring for the session key.
#include <cstdio>

#include "auth/SecretServiceStore.h"
#include "main/Configuration.h"
#include "main/DesktopStartup.h"

int main() {
    namespace sv = storvane;
    auto runtime = sv::main::AsyncRuntime::build();
    if (!runtime) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", runtime.error().c_str());
        return 1;
    }
    auto settings = sv::main::settings_from_configuration(**runtime);
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.error().c_str());
        return 2;
    }
    settings->environment.keyring = sv::auth::secret_service_store();
    auto started = sv::main::run_startup(**runtime, std::move(*settings));
    if (!started) {
        std::fputs(started.error().description().c_str(), stderr);
        return 1;
    }
    return 0;
}
