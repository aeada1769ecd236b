#include "server/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <microhttpd.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <string_view>

#include "app/core.h"
#include "server/api.h"
#include "server/deadlines.h"
#include "server/head.h"
#include "server/ranges.h"
#include "server/request.h"
#include "web/page.h"

namespace server {
namespace {

// Written by startServer before serving starts, then only read.
std::string accessKey;
MHD_Daemon* httpDaemon = nullptr;  // serves until the process ends
std::string serverAddress;  // "127.0.0.1:" and the port

const char kPageSecurity[] =
    "default-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'";
const char kNotAvailable[] = "not available";
const char kBadRequest[] = "bad request";
const char kFailed[] = "Vantory could not carry out this request.";

// Connections: at most kMaxConnections at once, and never more than the
// descriptor limit less kReservedFiles, which stay free for saving the
// history and for the rest of the program.
constexpr unsigned kMaxConnections = 2048;
constexpr rlim_t kReservedFiles = 256;
// A request head, with its lines, must fit in this much memory; a longer
// one is answered 431 (or 414 for the request line) by the HTTP library.
constexpr size_t kHeadMemory = 32 * 1024;
constexpr size_t kMaxHeaders = 100;
constexpr int kBacklog = 512;

// One request on a connection, from its request line to its reply.
struct exchange {
  std::string rawPath;  // the path as sent, before unescaping
  const char* uriEnd = nullptr;  // where the URI ended in the library's buffer
  const char* method = nullptr;  // the method in that buffer: the start of the head
  bool started = false;
  bool looked = false;  // the head was checked and routed
  bool answered = false;
  bool bodyExpected = false;
  std::string body;
};

watchedConnection* watcherOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<watchedConnection*>(info->socket_context) : nullptr;
}

std::string_view headerValue(MHD_Connection* c, MHD_ValueKind kind, const char* name) {
  const char* value = nullptr;
  size_t size = 0;
  if (MHD_lookup_connection_value_n(c, kind, name, std::strlen(name), &value, &size) != MHD_YES || !value)
    return {};
  return {value, size};
}

bool keyMatches(std::string_view a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool hostOK(MHD_Connection* c) { return headerValue(c, MHD_HEADER_KIND, "Host") == serverAddress; }

// Queues a reply; a reply sent before the request's body was read closes
// the connection, since what follows on it is not a request.
MHD_Result send(MHD_Connection* c, exchange* ex, unsigned status, MHD_Response* res) {
  if (!res) return MHD_NO;
  if (ex->bodyExpected) MHD_add_response_header(res, MHD_HTTP_HEADER_CONNECTION, "close");
  MHD_Result queued = MHD_queue_response(c, status, res);
  MHD_destroy_response(res);
  ex->answered = true;
  replyQueued(watcherOf(c));
  return queued;
}

MHD_Response* textReply(std::string_view text, const char* type) {
  MHD_Response* res = MHD_create_response_from_buffer(text.size(), const_cast<char*>(text.data()),
                                                      MHD_RESPMEM_MUST_COPY);
  if (res) MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  return res;
}

MHD_Result plain(MHD_Connection* c, exchange* ex, unsigned status, const char* text) {
  return send(c, ex, status, textReply(text, "text/plain; charset=utf-8"));
}

// The picture file name: letters, digits, '-', '_' and '.', so that it can
// only name a file directly inside the blobs folder.
bool validID(std::string_view id) {
  if (id.empty()) return false;
  for (char c : id)
    if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

std::string httpDate(time_t t) {
  struct tm tm;
  gmtime_r(&t, &tm);
  char buf[64];
  strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// Sent from the file itself, one range at most; a missing or unreadable
// file, or a link in its place, is not found.
MHD_Result servePicture(app::State& state, MHD_Connection* c, exchange* ex, const std::string& id) {
  int fd = state.history->OpenBlob(id, "png");
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) close(fd);
    return plain(c, ex, MHD_HTTP_NOT_FOUND, kNotAvailable);
  }
  auto size = static_cast<uint64_t>(st.st_size);
  std::string modified = httpDate(st.st_mtime);
  std::string since(headerValue(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_MODIFIED_SINCE));
  struct tm tm {};
  unsigned status = MHD_HTTP_OK;
  uint64_t first = 0, length = size;
  MHD_Response* res;
  if (!since.empty() && strptime(since.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm) &&
      st.st_mtime <= timegm(&tm)) {
    close(fd);
    status = MHD_HTTP_NOT_MODIFIED;
    res = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  } else {
    std::string_view range = headerValue(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE);
    switch (readRange(range, size, &first, &length)) {
      case rangeAsk::unsatisfiable: {
        close(fd);
        MHD_Response* refused = textReply("range not satisfiable", "text/plain; charset=utf-8");
        if (refused)
          MHD_add_response_header(refused, MHD_HTTP_HEADER_CONTENT_RANGE,
                                  ("bytes */" + std::to_string(size)).c_str());
        return send(c, ex, MHD_HTTP_RANGE_NOT_SATISFIABLE, refused);
      }
      case rangeAsk::part:
        status = MHD_HTTP_PARTIAL_CONTENT;
        break;
      case rangeAsk::whole:
        break;
    }
    res = MHD_create_response_from_fd_at_offset64(length, fd, first);  // owns fd
    if (!res) {
      close(fd);
      return MHD_NO;
    }
    MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, "image/png");
    MHD_add_response_header(res, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    if (status == MHD_HTTP_PARTIAL_CONTENT) {
      std::string span = "bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) +
                         "/" + std::to_string(size);
      MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_RANGE, span.c_str());
    }
  }
  if (res) {
    MHD_add_response_header(res, MHD_HTTP_HEADER_CACHE_CONTROL, "private, max-age=86400");
    MHD_add_response_header(res, MHD_HTTP_HEADER_LAST_MODIFIED, modified.c_str());
  }
  return send(c, ex, status, res);
}

// An application's icon by its identifier, which names no file: the native
// half looks it up in the desktop's icon theme.
MHD_Result serveIcon(app::State& state, MHD_Connection* c, exchange* ex, const std::string& id) {
  std::string png = state.appIcon ? state.appIcon(id) : std::string();
  if (png.empty()) return plain(c, ex, MHD_HTTP_NOT_FOUND, kNotAvailable);
  MHD_Response* res = MHD_create_response_from_buffer(png.size(), png.data(), MHD_RESPMEM_MUST_COPY);
  if (res) {
    MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, "image/png");
    MHD_add_response_header(res, MHD_HTTP_HEADER_CACHE_CONTROL, "private, max-age=86400");
  }
  return send(c, ex, MHD_HTTP_OK, res);
}

MHD_Result servePage(MHD_Connection* c, exchange* ex) {
  std::string_view page = web::Page();
  MHD_Response* res = MHD_create_response_from_buffer(page.size(), const_cast<char*>(page.data()),
                                                      MHD_RESPMEM_PERSISTENT);
  if (res) {
    MHD_add_response_header(res, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
    MHD_add_response_header(res, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(res, "Content-Security-Policy", kPageSecurity);
  }
  return send(c, ex, MHD_HTTP_OK, res);
}

MHD_Result answerAPI(app::State& state, MHD_Connection* c, exchange* ex, const std::string& kind,
                     const apiRequest& req) {
  std::string body;
  requestRunning(watcherOf(c));
  if (!serveAPI(state, kind, req, &body)) return plain(c, ex, MHD_HTTP_NOT_FOUND, kNotAvailable);
  return send(c, ex, MHD_HTTP_OK, textReply(body, "application/json"));
}

// The HTTP library takes a reply only before a body is read or after the
// whole of it; a chunked body that passes the limit is refused at once with
// this reply, written on the socket before the library closes it.
void refuseMidBody(MHD_Connection* c, exchange* ex) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
  ex->answered = true;
  if (!info) return;
  static const char reply[] =
      "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n"
      "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 11\r\n\r\nbad request";
  ssize_t ignored = ::send(info->connect_fd, reply, sizeof reply - 1, MSG_NOSIGNAL);
  (void)ignored;
}

// The value of the first query member named exactly "k": the library's
// own look-up would take "K" as well.
MHD_Result findKey(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                   size_t valueSize) {
  if (keySize != 1 || key[0] != 'k') return MHD_YES;
  *static_cast<std::string_view*>(cls) = value ? std::string_view(value, valueSize) : "";
  return MHD_NO;  // the first one found
}

std::string_view keyInQuery(MHD_Connection* c) {
  std::string_view key;
  MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, findKey, &key);
  return key;
}

// How a request says where its body ends.
struct framing {
  int lengths = 0;  // Content-Length lines
  bool lengthsDiffer = false;
  std::string_view length;
  int encodings = 0;  // Transfer-Encoding lines
  bool chunked = false;  // the one encoding is "chunked"
};

bool sameName(const char* name, size_t size, const char* wanted) {
  return size == std::strlen(wanted) && strncasecmp(name, wanted, size) == 0;
}

MHD_Result seeFraming(void* cls, MHD_ValueKind, const char* key, size_t keySize, const char* value,
                      size_t valueSize) {
  auto* f = static_cast<framing*>(cls);
  std::string_view v = value ? std::string_view(value, valueSize) : "";
  if (sameName(key, keySize, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
    if (f->lengths++ > 0 && v != f->length) f->lengthsDiffer = true;
    f->length = v;
  } else if (sameName(key, keySize, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
    f->encodings++;
    f->chunked = sameName(v.data(), v.size(), "chunked");
  }
  return MHD_YES;
}

// True when the body's end is told one way only: one Transfer-Encoding,
// "chunked", and no Content-Length; or Content-Lengths that agree. The
// library would otherwise take the encoding over the length, the first of
// two lengths, or read an unknown encoding until the connection ends, and
// what a client meant as body could be run as a request of its own.
bool framingClear(MHD_Connection* c) {
  framing f;
  MHD_get_connection_values_n(c, MHD_HEADER_KIND, seeFraming, &f);
  if (f.encodings > 0) return f.encodings == 1 && f.chunked && f.lengths == 0;
  return !f.lengthsDiffer;
}

MHD_Result countHeader(void* cls, MHD_ValueKind, const char*, size_t, const char*, size_t) {
  ++*static_cast<size_t*>(cls);
  return MHD_YES;
}

// The request's head has arrived: refuse it, answer it, or wait for the
// body of an API POST.
MHD_Result firstLook(app::State& state, MHD_Connection* c, exchange* ex, const std::string& path,
                     const std::string& method) {
  ex->looked = true;
  if (!headIsClean(c, ex->method, ex->uriEnd)) {
    ex->bodyExpected = true;  // closes the connection
    return plain(c, ex, MHD_HTTP_BAD_REQUEST, kBadRequest);
  }
  std::string_view length = headerValue(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  size_t headers = 0;
  MHD_get_connection_values_n(c, MHD_HEADER_KIND, countHeader, &headers);
  if (headers > kMaxHeaders) {
    ex->bodyExpected = true;  // closes the connection
    return plain(c, ex, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE, "too many header lines");
  }
  // A NUL in the path would cut it short once unescaped.
  bool cleanPath = ex->rawPath.find("%00") == std::string::npos;

  if (path.rfind("/api/", 0) == 0) {
    if (!cleanPath || !keyMatches(headerValue(c, MHD_HEADER_KIND, "X-VYR-Key"), accessKey) || !hostOK(c))
      return plain(c, ex, MHD_HTTP_FORBIDDEN, kNotAvailable);
    if (method != "POST") return answerAPI(state, c, ex, path.substr(5), apiRequest());
    uint64_t declared = 0;
    auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
    if (!length.empty() && (ec != std::errc() || end != length.data() + length.size() || declared > kMaxBody))
      return plain(c, ex, MHD_HTTP_BAD_REQUEST, kBadRequest);  // refused unread
    return MHD_YES;  // the body follows
  }
  bool allowed = cleanPath && keyMatches(keyInQuery(c), accessKey) && hostOK(c);
  if (allowed && path == "/") return servePage(c, ex);
  if (allowed && path.rfind("/img/", 0) == 0 && validID(std::string_view(path).substr(5)))
    return servePicture(state, c, ex, path.substr(5));
  if (allowed && path.rfind("/icon/", 0) == 0 && validID(std::string_view(path).substr(6)))
    return serveIcon(state, c, ex, path.substr(6));
  return plain(c, ex, MHD_HTTP_FORBIDDEN, kNotAvailable);
}

MHD_Result handle(app::State& state, MHD_Connection* c, exchange* ex, const std::string& path,
                  const std::string& method, const char* upload, size_t* uploadSize) {
  if (!ex->started) {
    ex->started = true;
    if (!framingClear(c)) {
      ex->bodyExpected = true;  // closes the connection
      return plain(c, ex, MHD_HTTP_BAD_REQUEST, kBadRequest);
    }
    std::string_view length = headerValue(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    ex->bodyExpected = !headerValue(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING).empty() ||
                       (!length.empty() && length != "0");
    // A reply queued now would end the connection after it: a request with
    // no body is answered on the next call, once it is read whole.
    if (!ex->bodyExpected) return MHD_YES;
    return firstLook(state, c, ex, path, method);
  }
  if (*uploadSize > 0) {
    size_t n = *uploadSize;
    *uploadSize = 0;
    if (ex->answered) return MHD_YES;  // the rest of a refused body
    if (ex->body.size() + n > kMaxBody) {  // only a chunked body gets here
      ex->body = std::string();
      refuseMidBody(c, ex);
      return MHD_NO;  // closes the connection
    }
    ex->body.append(upload, n);
    return MHD_YES;
  }
  if (ex->answered) return MHD_YES;
  ex->bodyExpected = false;  // read whole
  if (!ex->looked) {
    MHD_Result looked = firstLook(state, c, ex, path, method);
    if (ex->answered || looked != MHD_YES) return looked;
  }
  apiRequest request;
  if (!decodeRequest(ex->body, &request)) return plain(c, ex, MHD_HTTP_BAD_REQUEST, kBadRequest);
  return answerAPI(state, c, ex, path.substr(5), request);
}

// The state comes as the closure the server was started with.
MHD_Result onRequest(void* state, MHD_Connection* c, const char* url, const char* method, const char*,
                     const char* upload, size_t* uploadSize, void** context) {
  auto* ex = static_cast<exchange*>(*context);
  if (!ex) return MHD_NO;
  if (!ex->method) ex->method = method;
  try {
    return handle(*static_cast<app::State*>(state), c, ex, url ? url : "", method ? method : "",
                  upload, uploadSize);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantory: a request to %s failed: %s\n", url ? url : "?", e.what());
  } catch (...) {
    std::fprintf(stderr, "vantory: a request to %s failed\n", url ? url : "?");
  }
  *uploadSize = 0;
  if (ex->answered) return MHD_NO;
  ex->bodyExpected = true;  // the connection's state is unknown: close it
  return plain(c, ex, MHD_HTTP_INTERNAL_SERVER_ERROR, kFailed);
}

// Called once the request line is read: starts the request's record.
void* onRequestLine(void*, const char* uri, MHD_Connection*) {
  auto* ex = new (std::nothrow) exchange;
  if (ex && uri) {
    std::string_view raw(uri);
    ex->uriEnd = uri + raw.size();
    ex->rawPath.assign(raw.substr(0, std::min(raw.find('?'), raw.size())));
  }
  return ex;
}

void onRequestDone(void*, MHD_Connection* c, void** context, MHD_RequestTerminationCode) {
  delete static_cast<exchange*>(*context);
  *context = nullptr;
  requestDone(watcherOf(c));
}

void onConnection(void*, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    // The library makes the connection's thread once this returns.
    awaitThread();
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    *socketContext = info ? watchConnection(info->connect_fd) : nullptr;
  } else {
    forgetConnection(static_cast<watchedConnection*>(*socketContext));
    *socketContext = nullptr;
  }
}

// Raises the soft descriptor limit to the hard one; returns the limit.
rlim_t raiseFileLimit() {
  struct rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) != 0) return 1024;
  if (lim.rlim_cur < lim.rlim_max) {
    rlimit raised = lim;
    raised.rlim_cur = lim.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) lim = raised;
  }
  return lim.rlim_cur;
}

unsigned connectionCap(rlim_t files) {
  if (files < kReservedFiles + 32) return 16;
  return static_cast<unsigned>(std::min<rlim_t>(kMaxConnections, files - kReservedFiles));
}

// Where the connections count as crowded: well below the cap, so that the
// connections cut to make room have closed before the cap is reached (at
// the cap the HTTP library closes every new connection at once), also on a
// busy machine where their threads are slow to end.
unsigned crowdedMark(unsigned cap) { return cap - cap / 4; }

// A listening socket on 127.0.0.1 at a port the system chooses; -1 with
// errno set on failure.
int listenLoopback(int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, kBacklog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  *port = ntohs(addr.sin_port);
  return fd;
}

std::string randomKey(std::string* err) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    char buf[256];
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    *err = std::string("no random bytes: ") + buf;
    return "";
  }
  static const char digits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    key += digits[b >> 4];
    key += digits[b & 15];
  }
  return key;
}

void writeAddressFile(const char* path, const std::string& address) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  ssize_t ignored = write(fd, address.data(), address.size());
  (void)ignored;
  close(fd);
}

}  // namespace

bool sameKey(const std::string& a, const std::string& b) { return keyMatches(a, b); }

std::string startServer(app::State& state, std::string* err) {
  int port = 0;
  int listener = listenLoopback(&port);
  if (listener < 0) {
    *err = std::string("could not listen on 127.0.0.1: ") + std::strerror(errno);
    return "";
  }
  accessKey = randomKey(err);
  if (accessKey.empty()) {
    close(listener);
    return "";
  }
  serverAddress = "127.0.0.1:" + std::to_string(port);

  const char* testKey = std::getenv("VYR_TEST_KEY");
  if (testKey && std::strlen(testKey) >= 32) {
    accessKey = testKey;
    state.automation = true;
    state.testKey = accessKey;
    const char* addrFile = std::getenv("VYR_TEST_ADDR_FILE");
    if (addrFile && *addrFile) writeAddressFile(addrFile, serverAddress);
  }
  std::string pageAddress = "http://" + serverAddress + "/?k=" + accessKey;

  // Every connection has a thread of its own, so that a request that waits
  // long (an AI action) holds up no other; a connection beyond the cap, or
  // one that cannot get a thread, is closed at once; one that arrives while
  // the connections are crowded makes room (deadlines.h). Lives as long as the
  // process: the server is never stopped.
  unsigned cap = connectionCap(raiseFileLimit());
  startWatching(crowdedMark(cap));
  unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
  httpDaemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, onRequest, &state,
      MHD_OPTION_LISTEN_SOCKET, listener,
      MHD_OPTION_CONNECTION_LIMIT, cap,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, kHeadMemory,
      MHD_OPTION_URI_LOG_CALLBACK, onRequestLine, nullptr,
      MHD_OPTION_NOTIFY_COMPLETED, onRequestDone, nullptr,
      MHD_OPTION_NOTIFY_CONNECTION, onConnection, nullptr,
      MHD_OPTION_END);
  if (!httpDaemon) {
    *err = "could not start serving on " + serverAddress;
    close(listener);
    return "";
  }
  return pageAddress;
}

}  // namespace server
