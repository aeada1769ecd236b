// A conversation with the desktop portal (org.freedesktop.portal.Desktop
// on the session bus), on a connection of its own whose answers are served
// in a main context of its own, so that any thread may talk while the main
// loop runs. A portal request answers later through a Request object's
// Response signal; call() waits for it. One conversation at a time: hold
// the lock while talking. Not on the main thread (a dialog may take the
// user a while).
#pragma once
#include <gio/gio.h>

#include <functional>
#include <mutex>
#include <string>

namespace gnome::portal {

extern const char* const kName;  // org.freedesktop.portal.Desktop
extern const char* const kPath;  // /org/freedesktop/portal/desktop

// Names this program to the portal as the application of the desktop
// entry `appId` (its name without ".desktop"), so that what the desktop
// shows and keeps (bound shortcuts, a granted keyboard) is filed under it.
// Before the first use of bus(); a portal too old to know host
// applications' names ignores it.
void registerAs(const std::string& appId);

// Held while talking, by whatever talks.
std::mutex& lock();
// The connection, made on first use; null without a session bus. Its
// signals are delivered while wait() runs.
GDBusConnection* bus();
// Serves the conversation's context until done() or `ms` milliseconds
// passed; whether done() came true.
bool wait(const std::function<bool()>& done, int ms);

struct Answer {
  bool reached = false;    // the portal answered the call (it offers the interface)
  bool answered = false;   // its Response came in time
  guint32 response = 2;    // 0 granted, 1 cancelled by the user, 2 otherwise ended
  GVariant* results = nullptr;  // a{sv}, owned by the caller when set
};

// Calls a method that answers through a Request object. `arguments` makes
// the call's arguments (a floating tuple) given the handle token to put in
// its options; waits `ms` milliseconds at most for the Response.
Answer call(const char* interface, const char* method,
            const std::function<GVariant*(const std::string& token)>& arguments, int ms);
// A plain method call; false when it failed.
bool send(const char* interface, const char* method, GVariant* arguments);

// A fresh token for a session handle.
std::string newToken();

// Makes a session of an interface; its handle in *handle, empty when the
// portal refused. The answer says whether the portal was reached.
Answer createSession(const char* interface, std::string* handle, int ms);

}  // namespace gnome::portal
