// The SQLite functions the program uses, looked up by name in the library
// loaded at run time. Only code in data/ includes this header.
#pragma once

#include "data/engine/RowReaders.h"

#include <sqlite3.h>

#include <type_traits>

namespace pe {

// The step and the readers of a row's values are its first members
// (RowReaders): the public Statement and ColumnValue call them inline, with
// the opaque handle.
struct SqliteApi : RowReaders {
    // Needed by the connection: a library without any of these (or the
    // step, in RowReaders) is not used.
    decltype(&::sqlite3_open) open = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_close) close = nullptr;

    // Optional: a null pointer means the library does not export it.
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    int (*key)(sqlite3*, const void*, int) = nullptr;
    decltype(&::sqlite3_bind_parameter_count) bind_parameter_count = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_column_count) column_count = nullptr;
    decltype(&::sqlite3_column_name) column_name = nullptr;
    const char* (*column_origin_name)(sqlite3_stmt*, int) = nullptr;
    const char* (*column_table_name)(sqlite3_stmt*, int) = nullptr;
    const char* (*column_database_name)(sqlite3_stmt*, int) = nullptr;
    decltype(&::sqlite3_column_decltype) column_decltype = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_bind_blob) bind_blob = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_changes) changes = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_stmt_readonly) stmt_readonly = nullptr;
    decltype(&::sqlite3_trace_v2) trace_v2 = nullptr;
    decltype(&::sqlite3_total_changes) total_changes = nullptr;
    decltype(&::sqlite3_update_hook) update_hook = nullptr;
};

// A function of RowReaders has the library function's type but for the
// statement handle's name: the same function, called with the same pointer.
template <typename Ours, typename Library> struct SameButHandle : std::false_type {
};
template <typename R, typename... Rest>
struct SameButHandle<R (*)(OpaqueStatement*, Rest...), R (*)(sqlite3_stmt*, Rest...)> : std::true_type {
};
static_assert(SameButHandle<decltype(RowReaders::step), decltype(&::sqlite3_step)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_type), decltype(&::sqlite3_column_type)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_int64), decltype(&::sqlite3_column_int64)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_double), decltype(&::sqlite3_column_double)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_text), decltype(&::sqlite3_column_text)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_blob), decltype(&::sqlite3_column_blob)>::value);
static_assert(SameButHandle<decltype(RowReaders::column_bytes), decltype(&::sqlite3_column_bytes)>::value);

}  // namespace pe
