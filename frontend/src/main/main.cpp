#include "storvane/config.h"

int main() {
    return 0;
}
