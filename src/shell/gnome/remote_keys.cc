/*
 * Types keys through a RemoteDesktop portal session that is opened once and then reused.
 * openKeySession runs open() only while access is kUnasked, under the portal's lock, and keeps the
 * outcome in access. A refusal or a missing portal therefore stays in place for the rest of the
 * process. open() reads the kept restore token before SelectDevices and replaces it after each
 * successful Start, so keepRestoreTokenIn must set the path first. pressChord sends each key down
 * and up by keysym on the stored session handle. A failed send clears the handle and sets access
 * back to kUnasked, so the next paste opens a session again.
 */
#include "shell/gnome/remote_keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "shell/gnome/portal.h"

namespace gnome {

namespace {

const char* const kInterface = "org.freedesktop.portal.RemoteDesktop";
// A bit mask: it is sent as "types" and tested against the "devices" bits that Start returns.
const guint32 kKeyboard = 1;      // device types
const guint32 kPersistent = 2;    // persist mode: until the user revokes it
// Only Start may show the dialog, so only Start gets the long wait; the other calls use kAnswerMs.
const int kAskMs = 120 * 1000;    // the user's answer to the dialog
const int kAnswerMs = 10 * 1000;  // the portal's own answers

std::string tokenFile;
// Atomic so that keyAccess() can read it from any thread without the portal lock; it is written
// only while that lock is held.
std::atomic<KeyAccess> access{KeyAccess::kUnasked};
std::string session;  // the session's handle while one is open

// Returns empty when no path is set or the file cannot be read; SelectDevices then sends no
// restore_token. g_strstrip trims in place, so "abc\n" in the file gives "abc".
std::string readToken() {
  gchar* text = nullptr;
  if (tokenFile.empty() || !g_file_get_contents(tokenFile.c_str(), &text, nullptr, nullptr))
    return "";
  std::string token = g_strstrip(text);
  g_free(text);
  return token;
}

// Written owner-only: the token lets us type without asking.
void keepToken(const std::string& token) {
  if (tokenFile.empty()) return;
  // Writes to a side file and renames it over the old one, so a short write never replaces a good
  // token; on failure the side file is unlinked and the old token stays.
  std::string temporary = tokenFile + ".new";
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  bool whole = write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
  if (close(fd) == 0 && whole)
    std::rename(temporary.c_str(), tokenFile.c_str());
  else
    unlink(temporary.c_str());
}

// The builder's result is floating, so the "@a{sv}" in Start's tuple takes it over.
GVariant* options(const std::string& token) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  return g_variant_builder_end(&builder);
}

std::string stringResult(GVariant* results, const char* key) {
  const gchar* value = nullptr;
  if (!results || !g_variant_lookup(results, key, "&s", &value)) return "";
  return value;
}

// Ends a session the portal made but that is of no use.
void closeSession(const std::string& handle) {
  // Close goes to the session's own object path, which portal::send cannot do because it always
  // calls kPath.
  if (handle.empty() || !portal::bus()) return;
  g_dbus_connection_call_sync(portal::bus(), portal::kName, handle.c_str(),
                              "org.freedesktop.portal.Session", "Close", nullptr, nullptr,
                              G_DBUS_CALL_FLAGS_NONE, kAnswerMs, nullptr, nullptr);
}

// The three steps: a session, its keyboard, and its start, where the user
// is asked unless the kept token restores an earlier yes.
KeyAccess open() {
  std::string handle;
  portal::Answer made = portal::createSession(kInterface, &handle, kAnswerMs);
  // Unreached means the portal never answered CreateSession: no portal offers the interface.
  if (!made.reached) return KeyAccess::kAbsent;
  if (made.response != 0 || handle.empty()) return KeyAccess::kRefused;

  std::string restore = readToken();
  portal::Answer chosen = portal::call(kInterface, "SelectDevices", [&](const std::string& token) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&builder, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&builder, "{sv}", "types", g_variant_new_uint32(kKeyboard));
    g_variant_builder_add(&builder, "{sv}", "persist_mode", g_variant_new_uint32(kPersistent));
    if (!restore.empty())
      g_variant_builder_add(&builder, "{sv}", "restore_token",
                            g_variant_new_string(restore.c_str()));
    return g_variant_new("(oa{sv})", handle.c_str(), &builder);
  }, kAnswerMs);
  if (chosen.results) g_variant_unref(chosen.results);
  // Answer::response defaults to 2, so a Response that never came in time counts as a refusal as
  // well.
  if (chosen.response != 0) {
    closeSession(handle);
    return KeyAccess::kRefused;
  }

  portal::Answer started = portal::call(kInterface, "Start", [&](const std::string& token) {
    // The empty string is the parent window identifier: no window is given.
    return g_variant_new("(os@a{sv})", handle.c_str(), "", options(token));
  }, kAskMs);
  guint32 devices = 0;
  // devices stays 0 when the key is absent, so the session is refused unless the keyboard was
  // granted.
  if (started.results) g_variant_lookup(started.results, "devices", "u", &devices);
  std::string next = stringResult(started.results, "restore_token");
  if (started.results) g_variant_unref(started.results);
  if (started.response != 0 || !(devices & kKeyboard)) {
    closeSession(handle);
    return KeyAccess::kRefused;
  }
  // Each start gives a new token for the next.
  if (!next.empty()) keepToken(next);
  // The handle is stored only after every step has succeeded; press() uses it for each key.
  session = handle;
  return KeyAccess::kAllowed;
}

// down sends state 1 and up sends 0; the options dict is left empty.
bool press(uint32_t keysym, bool down) {
  GVariantBuilder none;
  g_variant_builder_init(&none, G_VARIANT_TYPE_VARDICT);
  return portal::send(kInterface, "NotifyKeyboardKeysym",
                      g_variant_new("(oa{sv}iu)", session.c_str(), &none,
                                    static_cast<gint32>(keysym), down ? 1u : 0u));
}

}  // namespace

void keepRestoreTokenIn(const std::string& path) { tokenFile = path; }

KeyAccess keyAccess() { return access; }

bool openKeySession() {
  std::lock_guard<std::mutex> lock(portal::lock());
  if (access == KeyAccess::kUnasked) access = open();
  return access == KeyAccess::kAllowed;
}

bool pressChord(const std::vector<uint32_t>& held, uint32_t key) {
  std::lock_guard<std::mutex> lock(portal::lock());
  if (access != KeyAccess::kAllowed) return false;
  bool sent = true;
  // The && stops further presses after the first failure, but both release loops still run. That
  // way nothing stays held. Holding {Control_L} with key v gives Control down, v down, v up,
  // Control up.
  for (uint32_t each : held) sent = sent && press(each, true);
  sent = sent && press(key, true);
  press(key, false);
  for (auto each = held.rbegin(); each != held.rend(); ++each) press(*each, false);
  // The portal ended the session (the user revoked it): ask again next time.
  if (!sent) {
    session.clear();
    access = KeyAccess::kUnasked;
  }
  return sent;
}

}  // namespace gnome
