#include "server/server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>

#include "app/core.h"
#include "server/api.h"
#include "server/request.h"
#include "web/page.h"

namespace server {
namespace {

using httplib::Request;
using httplib::Response;

// Written by startServer before serving starts, then only read.
std::string accessKey;
std::string serverAddress;  // "127.0.0.1:" and the port

const char kPageSecurity[] =
    "default-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'";

// Serves every connection on a thread of its own, so that a request that
// waits long (an AI action) never holds up another.
class ThreadPerTask : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    try {
      std::thread(fn).detach();
    } catch (const std::system_error&) {
      fn();  // no thread to be had: serve it on the listener's own
    }
  }
  void shutdown() override {}
};

void plain(Response& res, int status, const char* text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

// True when the request carries a body that has not been read.
bool bodyPending(const Request& req) {
  if (req.has_header("Transfer-Encoding")) return true;
  return req.has_header("Content-Length") && req.get_header_value("Content-Length") != "0";
}

// Sends the answer and then closes the connection. Used when the request's
// body was left unread (or read only in part), since what follows it on
// the connection is not a request.
void closeAfter(Response& res) {
  auto body = std::make_shared<std::string>(std::move(res.body));
  res.body.clear();
  std::string type = res.get_header_value("Content-Type");
  res.headers.erase("Content-Type");
  res.set_header("Connection", "close");
  res.set_content_provider(body->size(), type,
                           [body](size_t offset, size_t length, httplib::DataSink& sink) {
                             sink.write(body->data() + offset, length);
                             return false;  // a failed write ends the connection
                           });
}

bool hostOK(const Request& req) { return req.get_header_value("Host") == serverAddress; }

// The picture file name: letters, digits, '-', '_' and '.', so that it can
// only name a file directly inside the blobs folder.
bool validID(const std::string& id) {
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

// A missing or unreadable file is not found; ranges are applied by the
// HTTP library, If-Modified-Since here.
void servePicture(const std::string& id, const Request& req, Response& res) {
  int fd = open(app::blobPath(id, "png").c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    return plain(res, 404, "not available");
  }
  std::string data(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  data.resize(got);

  res.set_header("Cache-Control", "private, max-age=86400");
  res.set_header("Last-Modified", httpDate(st.st_mtime));
  std::string since = req.get_header_value("If-Modified-Since");
  struct tm tm {};
  if (!since.empty() && strptime(since.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm) &&
      st.st_mtime <= timegm(&tm)) {
    res.status = 304;
    return;
  }
  res.set_content(std::move(data), "image/png");
}

void servePage(Response& res) {
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_header("Content-Security-Policy", kPageSecurity);
  std::string_view page = web::Page();
  res.set_content(page.data(), page.size(), "text/html; charset=utf-8");
}

void answerAPI(const std::string& kind, const apiRequest& req, Response& res) {
  std::string body;
  if (!serveAPI(kind, req, &body)) return plain(res, 404, "not available");
  res.status = 200;
  res.set_content(std::move(body), "application/json");
}

// Everything but a POST to the API that passed the checks, which returns
// Unhandled and goes on to readAPI, where its body is read.
httplib::Server::HandlerResponse route(const Request& req, Response& res) {
  // Only a picture answer honours ranges; the rest is always sent whole.
  if (req.path.rfind("/img/", 0) != 0) const_cast<Request&>(req).ranges.clear();
  if (req.path.rfind("/api/", 0) == 0) {
    if (!sameKey(req.get_header_value("X-VYR-Key"), accessKey) || !hostOK(req)) {
      plain(res, 403, "not available");
    } else if (req.method == "POST") {
      return httplib::Server::HandlerResponse::Unhandled;
    } else {
      answerAPI(req.path.substr(5), apiRequest(), res);
    }
  } else {
    bool allowed = sameKey(req.get_param_value("k"), accessKey) && hostOK(req);
    if (allowed && req.path == "/") {
      servePage(res);
    } else if (allowed && req.path.rfind("/img/", 0) == 0 && validID(req.path.substr(5))) {
      servePicture(req.path.substr(5), req, res);
    } else {
      plain(res, 403, "not available");
    }
  }
  if (bodyPending(req)) closeAfter(res);
  return httplib::Server::HandlerResponse::Handled;
}

// A POST to the API with the right key and Host: the body is read up to
// the limit and decoded, then the kind runs.
void readAPI(const Request& req, Response& res, const httplib::ContentReader* reader) {
  std::string body = req.body;  // read already when no reader is given
  bool complete = true;
  if (reader && bodyPending(req)) {
    if (req.get_header_value<uint64_t>("Content-Length") > kMaxBody) {
      complete = false;  // refused unread
    } else {
      complete = (*reader)([&](const char* data, size_t n) {
        if (body.size() + n > kMaxBody) return false;
        body.append(data, n);
        return true;
      });
    }
  }
  apiRequest request;
  if (!complete || !decodeRequest(body, &request)) {
    plain(res, 400, "bad request");
    if (!complete) closeAfter(res);
    return;
  }
  answerAPI(req.path.substr(5), request, res);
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

bool sameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string startServer(std::string* err) {
  // Lives as long as the process: the server is never stopped.
  auto* srv = new httplib::Server();
  srv->new_task_queue = [] { return new ThreadPerTask(); };
  // Answers go out in more than one write; without this the second waits
  // for the client's delayed acknowledgement.
  srv->set_tcp_nodelay(true);
  int port = srv->bind_to_any_port("127.0.0.1");
  if (port < 0) {
    *err = std::string("could not listen on 127.0.0.1: ") + std::strerror(errno);
    delete srv;
    return "";
  }
  accessKey = randomKey(err);
  if (accessKey.empty()) {
    delete srv;
    return "";
  }
  serverAddress = "127.0.0.1:" + std::to_string(port);

  const char* testKey = std::getenv("VYR_TEST_KEY");
  if (testKey && std::strlen(testKey) >= 32) {
    accessKey = testKey;
    automation = true;
    if (!app::automation) {
      app::automation = true;
      app::testKey = accessKey;
    }
    const char* addrFile = std::getenv("VYR_TEST_ADDR_FILE");
    if (addrFile && *addrFile) writeAddressFile(addrFile, serverAddress);
  }
  pageAddress = "http://" + serverAddress + "/?k=" + accessKey;

  srv->set_pre_routing_handler(route);
  const char* anyAPI = R"(/api/[\s\S]*)";
  srv->Post(anyAPI, [](const Request& req, Response& res, const httplib::ContentReader& reader) {
    readAPI(req, res, &reader);
  });
  srv->Post(anyAPI, [](const Request& req, Response& res) { readAPI(req, res, nullptr); });
  std::thread([srv] { srv->listen_after_bind(); }).detach();
  return pageAddress;
}

}  // namespace server
