// The workspace (the front application, opening addresses), alerts, and the
// notes of the core's requests, which this backend does not keep.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>

#include "shell/linux/backend.h"

namespace platform {

Application LinuxDesktop::frontApplication() { return {}; }

void LinuxDesktop::openURL(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::fprintf(stderr, "Vantory: could not open %s: %s\n", url.c_str(), error->message);
    g_error_free(error);
  }
}

void LinuxDesktop::runAlert(const std::string& message, const std::string& informative) {
  std::fprintf(stderr, "%s: %s\n", message.c_str(), informative.c_str());
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", informative.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), message.c_str());
  gtk_window_set_keep_above(GTK_WINDOW(dialog), true);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void LinuxDesktop::noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
                             const std::string& rtfPath, const std::string& htmlPath,
                             const std::string& files) {}

void LinuxDesktop::notePanelShow(const std::string& url, const std::string& script,
                                 int32_t height) {}

void LinuxDesktop::noteWindowShow(const std::string& url) {}

void LinuxDesktop::noteMenuTitle(int32_t tag, const std::string& title) {}

void LinuxDesktop::noteIcon(int32_t paused) {}

}  // namespace platform
