#pragma once

#include "json/Describe.h"

// Declares a kind without payload of a tagged enumeration: a record without
// fields, so every two values of the kind are equal. Use in the namespace of
// the enumeration's kinds.
#define STORVANE_UNIT_KIND(Kind)                                                                             \
    struct Kind {                                                                                            \
        friend bool operator==(Kind const&, Kind const&) = default;                                          \
    };                                                                                                       \
    STORVANE_JSON_RECORD(Kind)
