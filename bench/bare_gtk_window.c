/* The least a GTK 2 program does to show a window: initialise GTK, create one
   empty top-level window of the main window's place and size, show it and run
   the event loop until the window is closed. The start-up benchmark measures
   it as the toolkit's share of the program's start. */
#include <gtk/gtk.h>

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare GTK window");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 457);
    gtk_window_move(GTK_WINDOW(window), 518, 124);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
