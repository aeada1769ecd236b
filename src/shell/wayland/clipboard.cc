// Both data-control protocols have the same requests and events in the
// same order, so one path drives either: requests are marshalled by their
// numbers with the interfaces of the protocol the compositor offers.
//
// A read starts when a selection is announced: every form is asked for at
// once, each into a pipe read from the main loop, and the copy is handed
// on when all have ended. A form larger than its limit is left out; an
// owner that has not sent everything within kReadDeadlineMs loses its copy,
// and a new selection drops the read of the one before. When the clipboard
// is left empty, the last copy is offered again as keepalive.h decides.
#include "shell/wayland/clipboard.h"

#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>

#include "ext-data-control-v1-client-protocol.h"
#include "shell/wayland/display.h"
#include "shell/wayland/keepalive.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace wayland {
namespace {

static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// The interfaces of one protocol's objects.
struct Protocol {
  const wl_interface *manager, *device, *source, *offer;
};
const Protocol kExt = {&ext_data_control_manager_v1_interface,
                       &ext_data_control_device_v1_interface,
                       &ext_data_control_source_v1_interface, &ext_data_control_offer_v1_interface};
const Protocol kWlr = {&zwlr_data_control_manager_v1_interface,
                       &zwlr_data_control_device_v1_interface,
                       &zwlr_data_control_source_v1_interface,
                       &zwlr_data_control_offer_v1_interface};

// The listeners of either protocol, by event number.
struct DeviceListener {
  void (*dataOffer)(void*, wl_proxy* device, wl_proxy* offer);
  void (*selection)(void*, wl_proxy* device, wl_proxy* offer);
  void (*finished)(void*, wl_proxy* device);
  void (*primarySelection)(void*, wl_proxy* device, wl_proxy* offer);
};
struct OfferListener {
  void (*offer)(void*, wl_proxy* offer, const char* type);
};
struct SourceListener {
  void (*send)(void*, wl_proxy* source, const char* type, int32_t fd);
  void (*cancelled)(void*, wl_proxy* source);
};

template <typename Listener>
void listen(wl_proxy* proxy, const Listener& listener) {
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)),
                        nullptr);
}

const size_t kChunk = 64 * 1024;

const Protocol* protocol = nullptr;
wl_proxy* manager = nullptr;
wl_proxy* device = nullptr;
std::function<void(const Copy&)> copied;
std::atomic<int64_t> sends{0};

std::map<wl_proxy*, std::vector<std::string>> offers;  // the types of each offer
wl_proxy* selection = nullptr;  // the offer of the clipboard's content
bool first = true;              // the next selection is what the clipboard held at the start
KeepAlive keep;                 // whether and when the last copy is offered again
Copy last;                      // the clipboard's last content, ours or read
std::map<wl_proxy*, std::shared_ptr<const Copy>> served;  // our sources and what they serve

uint32_t versionOf(wl_proxy* proxy) { return wl_proxy_get_version(proxy); }

void destroyOffer(wl_proxy* offer) {
  if (!offer) return;
  offers.erase(offer);
  wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY, nullptr, versionOf(offer),
                         WL_MARSHAL_FLAG_DESTROY);
}

// --- Reading a copy ---

struct Pipe {
  int fd = -1;
  guint watch = 0;
};

struct Reading {
  std::vector<std::string> offered;
  std::vector<Read> reads;
  std::vector<std::string> results;
  std::vector<bool> arrived;
  std::vector<Pipe> pipes;
  size_t open = 0;  // pipes still being read
  bool report = false;
  guint deadline = 0;
};
std::unique_ptr<Reading> reading;

void closePipe(Pipe& pipe) {
  if (pipe.watch) g_source_remove(pipe.watch);
  if (pipe.fd >= 0) close(pipe.fd);
  pipe = Pipe();
}

void dropReading() {
  if (!reading) return;
  for (Pipe& pipe : reading->pipes) closePipe(pipe);
  if (reading->deadline) g_source_remove(reading->deadline);
  reading.reset();
}

void finishReading() {
  std::unique_ptr<Reading> done = std::move(reading);
  g_source_remove(done->deadline);
  last = copyOf(done->offered, done->reads, done->results, done->arrived);
  keepKnown(&keep);
  if (done->report && copied && (!last.forms.empty() || last.concealed)) copied(last);
}

// A pipe has bytes or has ended: read what there is; at its end, or past
// its form's limit, it is done.
gboolean readable(gint fd, GIOCondition, gpointer data) {
  size_t i = GPOINTER_TO_SIZE(data);
  std::string& result = reading->results[i];
  size_t limit = reading->reads[i].limit;
  char buffer[kChunk];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
    if (n > 0 && result.size() + static_cast<size_t>(n) <= limit) {
      result.append(buffer, static_cast<size_t>(n));
      continue;
    }
    reading->arrived[i] = n == 0;
    if (n != 0) result.clear();
    reading->pipes[i].watch = 0;  // removed by returning G_SOURCE_REMOVE
    closePipe(reading->pipes[i]);
    if (--reading->open == 0) finishReading();
    return G_SOURCE_REMOVE;
  }
}

gboolean readExpired(gpointer) {
  std::fputs("Vantory: the clipboard's owner did not answer in time; that copy is skipped.\n",
             stderr);
  reading->deadline = 0;
  dropReading();
  last = Copy();
  return G_SOURCE_REMOVE;
}

void startReading(wl_proxy* offer, bool report) {
  auto next = std::make_unique<Reading>();
  next->offered = offers[offer];
  next->reads = readsFor(next->offered);
  next->report = report;
  size_t n = next->reads.size();
  next->results.resize(n);
  next->arrived.resize(n, false);
  next->pipes.resize(n);
  if (n == 0) {
    last = Copy();
    return;
  }
  for (size_t i = 0; i < n; i++) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) continue;  // that form stays absent
    wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, versionOf(offer),
                           0, next->reads[i].offered.c_str(), ends[1]);
    close(ends[1]);  // the request holds its own copy
    next->pipes[i].fd = ends[0];
    next->pipes[i].watch = g_unix_fd_add(ends[0], static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                         readable, GSIZE_TO_POINTER(i));
    next->open++;
  }
  flush();
  reading = std::move(next);
  reading->deadline = g_timeout_add(kReadDeadlineMs, readExpired, nullptr);
  if (reading->open == 0) finishReading();
}

// --- Serving our copies ---

struct Writer {
  int fd;
  std::string bytes;
  size_t sent = 0;
};

gboolean writable(gint fd, GIOCondition, gpointer data) {
  Writer* writer = static_cast<Writer*>(data);
  while (writer->sent < writer->bytes.size()) {
    ssize_t n = write(fd, writer->bytes.data() + writer->sent, writer->bytes.size() - writer->sent);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
    if (n <= 0) break;  // the reader went away
    writer->sent += static_cast<size_t>(n);
  }
  close(fd);
  delete writer;
  return G_SOURCE_REMOVE;
}

void send(void*, wl_proxy* source, const char* type, int32_t fd) {
  sends++;
  auto found = served.find(source);
  std::string bytes;
  if (found == served.end() || !bytesFor(*found->second, type, &bytes)) {
    close(fd);
    return;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  auto* writer = new Writer{fd, std::move(bytes)};
  if (writable(fd, G_IO_OUT, writer) == G_SOURCE_CONTINUE)
    g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_HUP | G_IO_ERR), writable, writer);
}

void cancelled(void*, wl_proxy* source) {
  served.erase(source);
  wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY, nullptr, versionOf(source),
                         WL_MARSHAL_FLAG_DESTROY);
}

const SourceListener sourceListener = {send, cancelled};

void offerCopy(const Copy& copy) {
  wl_proxy* source = wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE,
                                            protocol->source, versionOf(manager), 0, nullptr);
  listen(source, sourceListener);
  for (const std::string& type : offeredTypes(copy))
    wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, versionOf(source), 0,
                           type.c_str());
  served[source] = std::make_shared<const Copy>(copy);
  wl_proxy_marshal_flags(device, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr,
                         versionOf(device), 0, source);
  flush();
}

// --- The clipboard's device ---

void offerType(void*, wl_proxy* offer, const char* type) { offers[offer].push_back(type); }

const OfferListener offerListener = {offerType};

void dataOffer(void*, wl_proxy*, wl_proxy* offer) {
  offers[offer];
  listen(offer, offerListener);
}

// The round trip after the clipboard was left empty has come back.
void emptyConfirmed(void* data, wl_callback* callback, uint32_t) {
  wl_callback_destroy(callback);
  if (keepOffersAgain(&keep, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)), last))
    offerCopy(last);
}

const wl_callback_listener emptyListener = {emptyConfirmed};

void selected(void*, wl_proxy*, wl_proxy* offer) {
  bool ours = offer && ownOffer(offers[offer]);
  keepSelected(&keep, !offer ? Selected::kEmpty : ours ? Selected::kOurs : Selected::kOthers);
  if (ours && !keepAnswered(&keep))
    std::fputs("Vantory: a copy made as the last one was offered again was replaced by it.\n",
               stderr);
  dropReading();
  if (selection != offer) destroyOffer(selection);
  selection = offer;
  bool initial = first;
  first = false;
  if (!offer) {
    if (initial || !keepsAlive(last)) return;
    wl_callback* callback = wl_display_sync(display());
    wl_callback_add_listener(callback, &emptyListener,
                             reinterpret_cast<void*>(static_cast<uintptr_t>(keepMark(keep))));
    flush();
    return;
  }
  if (ours) return;  // our write; `last` holds it
  startReading(offer, !initial);
}

void finished(void*, wl_proxy*) {
  std::fputs("Vantory: the compositor no longer lets us see the clipboard.\n", stderr);
  dropReading();
  destroyOffer(selection);
  selection = nullptr;
  wl_proxy_marshal_flags(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY, nullptr, versionOf(device),
                         WL_MARSHAL_FLAG_DESTROY);
  device = nullptr;
}

void primarySelected(void*, wl_proxy*, wl_proxy* offer) {
  if (offer != selection) destroyOffer(offer);  // the primary selection is not ours to keep
}

const DeviceListener deviceListener = {dataOffer, selected, finished, primarySelected};

}  // namespace

bool watchClipboard(std::function<void(const Copy&)> handler) {
  copied = std::move(handler);
  if (device) return true;
  if (!connect() || !seat()) return false;
  protocol = &kExt;
  manager = bind(kExt.manager, 1);
  if (!manager) {
    protocol = &kWlr;
    manager = bind(kWlr.manager, 2);
  }
  if (!manager) return false;
  // A reader that goes away while we write to its pipe must not end us.
  std::signal(SIGPIPE, SIG_IGN);
  device = wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE,
                                  protocol->device, versionOf(manager), 0, nullptr, seat());
  listen(device, deviceListener);
  flush();
  return true;
}

void writeClipboard(const Copy& copy) {
  if (!device) return;
  last = copy;
  keepKnown(&keep);
  offerCopy(copy);
}

int64_t clipboardSends() { return sends; }

}  // namespace wayland
