// The engine's functions that run once per row or per value read (the step
// to the next row and the readers of one value), as the loaded library's
// function table holds them, with the statement's handle named opaquely:
// Statement::Step and ColumnValue call them inline (the start-up's inner
// loop) without any public header naming one of the library's types. They
// are the library's own functions; SqliteApi.h checks that each has the
// library's type but for the handle's name.
#pragma once

namespace pe {

struct OpaqueStatement;

struct RowReaders {
    int (*step)(OpaqueStatement*) = nullptr;
    int (*column_type)(OpaqueStatement*, int) = nullptr;
    long long (*column_int64)(OpaqueStatement*, int) = nullptr;
    double (*column_double)(OpaqueStatement*, int) = nullptr;
    const unsigned char* (*column_text)(OpaqueStatement*, int) = nullptr;
    const void* (*column_blob)(OpaqueStatement*, int) = nullptr;
    int (*column_bytes)(OpaqueStatement*, int) = nullptr;
};

}  // namespace pe
