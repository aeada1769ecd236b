/*
 * Finds the running program's path and installs or removes the file that starts it at login.
 * setLoginItem resolves the path through programPath and livePath before it touches the disk, then
 * makes the autostart folders and writes the entry with a fixed mode. loginItem only checks that
 * the file exists, and the launch-agent helpers only build a path and text.
 */
#include "app/login.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  // An unset or empty HOME falls back to the password database; with neither, the result is empty
  // and the derived paths start at the root.
  if (home && *home) return home;
  struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "";
}

// Reads errno, so it must run right after the failing call.
std::string sysError(const std::string& op, const std::string& path) {
  return op + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string programPath(std::string* err) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  // readlink adds no terminating NUL, and a result that fills the buffer may be cut short, so both
  // are refused.
  if (n <= 0 || n >= static_cast<ssize_t>(sizeof buf)) {
    *err = "cannot find executable path";
    return "";
  }
  return livePath(std::string(buf, static_cast<size_t>(n)), err);
}

namespace {

// Makes the folder and its missing parents; failures show up when the file
// is written.
void makeFolders(const std::string& path, mode_t mode) {
  // Starting at 1 skips the empty prefix before a leading slash: for /a/b it makes /a, then /a/b,
  // and ignores each failure.
  for (size_t i = 1; i <= path.size(); i++)
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), mode);
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Writes the whole file in place (created or truncated) with the given mode.
std::string writeFile(const std::string& path, const std::string& text, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return sysError("open", path);
  std::string err;
  // The open mode applies only when the file is created and is reduced by the umask, so the mode
  // is set again on the open descriptor.
  if (fchmod(fd, mode) != 0) err = sysError("chmod", path);
  size_t done = 0;
  while (err.empty() && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = sysError("write", path);
    else done += static_cast<size_t>(n);
  }
  if (close(fd) != 0 && err.empty()) err = sysError("close", path);
  return err;
}

std::string removeFile(const std::string& path) {
  // A missing file counts as removed, so switching off twice succeeds.
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return sysError("remove", path);
  return "";
}

// The path as one quoted argument of an Exec key: inside double quotes,
// '"', '`', '$' and '\' take a backslash and '%' is doubled; then the
// value's own escapes for backslash and control characters.
std::string execArgument(const std::string& path) {
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
    if (c == '%') quoted += '%';
  }
  quoted += '"';
  std::string out;
  // The second pass also doubles the backslashes the first pass added, so a $ in the path ends up
  // as \\$ in the file.
  for (char c : quoted) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string livePath(const std::string& target, std::string* err) {
  const std::string deleted = " (deleted)";
  struct stat st;
  // The target is returned unchanged when it exists, is too short, or lacks the suffix, so a real
  // file whose name ends in " (deleted)" keeps that name.
  if (target.size() <= deleted.size() || stat(target.c_str(), &st) == 0 ||
      target.compare(target.size() - deleted.size(), deleted.size(), deleted) != 0)
    return target;
  std::string path = target.substr(0, target.size() - deleted.size());
  // Only a regular file at the stripped path is taken as the replacement program.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  *err = "The Vantory program was removed while it runs. Start it again from where it is "
         "installed now.";
  return "";
}

std::string agentPath() {
  return homeFolder() + "/Library/LaunchAgents/com.hollisworks.vantoryapp.plist";
}

std::string agentPlist(const std::string& program) {
  std::string escaped;
  // Only &, < and > are escaped; quotes stay in element text.
  for (char c : program) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>\n"
         "<key>Label</key><string>com.hollisworks.vantoryapp</string>\n"
         "<key>ProgramArguments</key><array><string>" + escaped +
         "</string><string>--background</string></array>\n"
         "<key>RunAtLoad</key><true/>\n"
         "<key>ProcessType</key><string>Interactive</string>\n"
         "</dict></plist>\n";
}

std::string autostartPath() {
  // Relative XDG folders are invalid and ignored.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string folder =
      config && config[0] == '/' ? std::string(config) : homeFolder() + "/.config";
  return folder + "/autostart/vantory.desktop";
}

std::string autostartEntry(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vantory\n"
         "Exec=" + execArgument(program) + " --background\n";
}

namespace {

// The file that starts the program at login, and its text and mode.
std::string itemPath() { return autostartPath(); }
std::string itemText(const std::string& program) { return autostartEntry(program); }
const mode_t kItemMode = 0644;  // as desktop entries are

}  // namespace

bool loginItem() {
  struct stat st;
  // lstat counts a symbolic link as present even when its target is gone.
  return lstat(itemPath().c_str(), &st) == 0;
}

std::string setLoginItem(bool on) {
  std::string path = itemPath();
  if (!on) return removeFile(path);
  std::string err;
  // The path is resolved before any folder is made, so a failure here leaves the disk as it was.
  std::string program = programPath(&err);
  if (!err.empty()) return err;
  makeFolders(parentOf(path), 0755);
  return writeFile(path, itemText(program), kItemMode);
}

}  // namespace app
