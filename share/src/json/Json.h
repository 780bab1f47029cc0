#pragma once

// The JSON engine: text cursor, tree, writer, and the codecs derived from
// described records, plain enumerations and tagged enumerations.
#include "json/Codec.h"
#include "json/Cursor.h"
#include "json/Describe.h"
#include "json/JsonReadError.h"
#include "json/Names.h"
#include "json/PlainEnum.h"
#include "json/Record.h"
#include "json/Tagged.h"
#include "json/Value.h"
#include "json/Writer.h"
