// The "new version" of the update tests: leaves a mark and ends.
#include <cstdio>
#include <cstdlib>

int main() {
    char const* marker = std::getenv("STORVANE_UPDATE_MARKER");
    if (marker == nullptr) return 1;
    std::FILE* file = std::fopen(marker, "w");
    if (file == nullptr) return 1;
    std::fputs("started\n", file);
    return std::fclose(file) == 0 ? 0 : 1;
}
