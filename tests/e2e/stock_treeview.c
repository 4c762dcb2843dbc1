/* A stock GtkTreeView with the playlist grid's eleven columns, for the
 * accessibility test: the same walk that checks the grid must pass on it, so
 * the walk checks what screen readers rely on, not the grid's own shape.
 *
 * Usage: stock_treeview ROWS [--cursor] [--entry]. Shows rows 1..ROWS as the grid
 * does for the test playlist (PLID, "(MEMO)" for ATitel and APfad, "(memo)"
 * elsewhere) in a window titled "Stock grid". Insert adds an empty row
 * before the cursor row, Ctrl+Delete removes the cursor row. With --cursor
 * the cursor starts on the first cell, as the grid's does, and once the
 * window is shown the screen point of every cell's middle is printed, one
 * "cell ROW COLUMN X Y" line each (rows and columns counted from 0), for a
 * test that clicks a cell. With --entry a stock GtkEntry holding "Beta"
 * stands before the tree view in the window's tab order, as the program's
 * edit box stands before its grid (Shift+Tab from the tree view reaches
 * it). */
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { COLUMNS = 11 };
static const char* const titles[COLUMNS] = {"PLID", "ATitel", "APfad", "ARegist", "AOpenv", "Af1",
                                            "Af2",  "Af3",    "Af4",   "Af5",     "Af6"};

static void set_row(GtkListStore* store, GtkTreeIter* iter, int plid)
{
    char number[16] = "";
    if (plid > 0)
        g_snprintf(number, sizeof number, "%d", plid);
    gtk_list_store_set(store, iter, 0, number, -1);
    for (int c = 1; c < COLUMNS; ++c)
        gtk_list_store_set(store, iter, c, plid > 0 && c <= 2 ? "(MEMO)" : "(memo)", -1);
}

static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data)
{
    GtkListStore* store = GTK_LIST_STORE(data);
    GtkTreeView* view = GTK_TREE_VIEW(widget);
    GtkTreePath* path = NULL;
    GtkTreeViewColumn* column = NULL;
    gtk_tree_view_get_cursor(view, &path, &column);
    gboolean handled = FALSE;
    GtkTreeIter iter;
    if (event->keyval == GDK_Insert && path) {
        GtkTreeIter at, added;
        gtk_tree_model_get_iter(GTK_TREE_MODEL(store), &at, path);
        gtk_list_store_insert_before(store, &added, &at);
        set_row(store, &added, 0);
        gtk_tree_view_set_cursor(view, path, column, FALSE);
        handled = TRUE;
    } else if (event->keyval == GDK_Delete && (event->state & GDK_CONTROL_MASK) && path &&
               gtk_tree_model_get_iter(GTK_TREE_MODEL(store), &iter, path)) {
        gtk_list_store_remove(store, &iter);
        if (gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), NULL) > 0) {
            if (!gtk_list_store_iter_is_valid(store, &iter))
                gtk_tree_path_prev(path);
            gtk_tree_view_set_cursor(view, path, column, FALSE);
        }
        handled = TRUE;
    }
    gtk_tree_path_free(path);
    return handled;
}

static gboolean print_cell_points(gpointer data)
{
    GtkTreeView* view = GTK_TREE_VIEW(data);
    GtkTreeModel* model = gtk_tree_view_get_model(view);
    int x0 = 0, y0 = 0;
    gdk_window_get_origin(gtk_tree_view_get_bin_window(view), &x0, &y0);
    for (int r = 0; r < gtk_tree_model_iter_n_children(model, NULL); ++r) {
        GtkTreePath* path = gtk_tree_path_new_from_indices(r, -1);
        for (int c = 0; c < COLUMNS; ++c) {
            GdkRectangle area;
            gtk_tree_view_get_cell_area(view, path, gtk_tree_view_get_column(view, c), &area);
            printf("cell %d %d %d %d\n", r, c, x0 + area.x + area.width / 2, y0 + area.y + area.height / 2);
        }
        gtk_tree_path_free(path);
    }
    fflush(stdout);
    return FALSE;
}

static gboolean on_map(GtkWidget* window, GdkEvent* event, gpointer view)
{
    (void)window;
    (void)event;
    g_idle_add(print_cell_points, view);
    return FALSE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    const int rows = argc > 1 ? atoi(argv[1]) : 3;
    GType types[COLUMNS];
    for (int c = 0; c < COLUMNS; ++c)
        types[c] = G_TYPE_STRING;
    GtkListStore* store = gtk_list_store_newv(COLUMNS, types);
    for (int r = 1; r <= rows; ++r) {
        GtkTreeIter iter;
        gtk_list_store_append(store, &iter);
        set_row(store, &iter, r);
    }
    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    for (int c = 0; c < COLUMNS; ++c) {
        /* Editable cells, as in the grid: the cursor moves between columns. */
        GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
        g_object_set(renderer, "editable", TRUE, NULL);
        gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(view), -1, titles[c], renderer, "text", c,
                                                    NULL);
    }
    g_signal_connect(view, "key-press-event", G_CALLBACK(on_key), store);
    atk_object_set_name(gtk_widget_get_accessible(view), "Playlist");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Stock grid");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 300);
    gboolean cursor = FALSE, entry = FALSE;
    for (int i = 2; i < argc; ++i) {
        cursor = cursor || strcmp(argv[i], "--cursor") == 0;
        entry = entry || strcmp(argv[i], "--entry") == 0;
    }
    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_container_add(GTK_CONTAINER(scrolled), view);
    if (entry) {
        GtkWidget* box = gtk_vbox_new(FALSE, 0);
        GtkWidget* text = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(text), "Beta");
        gtk_box_pack_start(GTK_BOX(box), text, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), scrolled, TRUE, TRUE, 0);
        gtk_container_add(GTK_CONTAINER(window), box);
    } else {
        gtk_container_add(GTK_CONTAINER(window), scrolled);
    }
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    if (cursor) {
        GtkTreePath* first = gtk_tree_path_new_first();
        gtk_tree_view_set_cursor(GTK_TREE_VIEW(view), first, gtk_tree_view_get_column(GTK_TREE_VIEW(view), 0),
                                 FALSE);
        gtk_tree_path_free(first);
        g_signal_connect(window, "map-event", G_CALLBACK(on_map), view);
    }
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    gtk_main();
    return 0;
}
