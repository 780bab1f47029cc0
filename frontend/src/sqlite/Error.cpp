#include "sqlite/Error.h"

#include <sqlite3.h>

namespace storvane::sqlite {

std::unexpected<Error> fail_with_engine_error(sqlite3* db, int code) {
    // The connection's message belongs to its latest call; when that call
    // was not the failing one (or there is no connection) the code's generic
    // text is all there is.
    if (db != nullptr && sqlite3_extended_errcode(db) == code) return fail(code, sqlite3_errmsg(db));
    return fail(code, sqlite3_errstr(code));
}

} // namespace storvane::sqlite
