// A column header of the grid's accessible table: the title cell of its
// column, named by its title; the headers are the table's first children
// (child index = column) and its column headers.
#pragma once

#include <atk/atk.h>

namespace pe {
struct TableState;
}

struct PeGridHeader {
    AtkObject parent;
    pe::TableState* state;  // null once dropped
    int column;
};
struct PeGridHeaderClass {
    AtkObjectClass parent_class;
};

extern "C" GType pe_grid_header_get_type();
