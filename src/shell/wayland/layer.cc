/*
 * Turns a GTK window into a layer-shell overlay surface and places it by margins from the top left
 * corner of a monitor. makeLayerSurface must run before the window is shown. placeLayerSurface
 * picks the monitor from the frame's middle, then sets margins and size. waitUntilUnmapped blocks
 * on a round trip to the compositor.
 */
#include "shell/wayland/layer.h"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>

namespace wayland {

bool makeLayerSurface(GtkWindow* window) {
  if (!gtk_layer_is_supported()) return false;
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "vantory");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  gtk_layer_set_exclusive_zone(window, -1);  // over the bars, not pushed by them
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
  gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
  return true;
}

void placeLayerSurface(GtkWindow* window, platform::Rect frame) {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(
      display, int(frame.x + frame.width / 2), int(frame.y + frame.height / 2));
  GdkRectangle area = {0, 0, 0, 0};
  // When no monitor holds the middle, the area stays all zero, so the margins are the frame's own
  // layout coordinates.
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  gtk_layer_set_monitor(window, monitor);
  // Margins are relative to the monitor: a frame at x 2000 on a monitor starting at x 1920 gets a
  // left margin of 80.
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, int(frame.x) - area.x);
  gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, int(frame.y) - area.y);
  // A layer surface takes its size from the request, not a default size.
  gtk_widget_set_size_request(GTK_WIDGET(window), int(frame.width), int(frame.height));
  gtk_window_resize(window, int(frame.width), int(frame.height));
}

void waitUntilUnmapped() {
  GdkDisplay* display = gdk_display_get_default();
  // Off Wayland there is no compositor to wait for, so it returns at once.
  if (!GDK_IS_WAYLAND_DISPLAY(display)) return;
  gdk_display_sync(display);
}

}  // namespace wayland
