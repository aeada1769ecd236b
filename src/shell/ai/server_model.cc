/*
 * Asks a language model on a server through HTTP and turns every outcome into a Reply or a
 * sentence for the user. Each call reads the current ServerChoice anew. It answers kNotLocal when
 * tools::readLocalServer reports a fault with the address, and then lists the server's models to
 * pick one. unavailable stops at that pick and returns its reason. respond goes on to post one
 * non-streaming chat completion, with the instructions as the system message and the prompt as the
 * user message. A refused connection, a bad listing, a missing model, an HTTP error, a timeout, or
 * an unreadable or refused answer each becomes a fixed or composed sentence.
 */
#include "shell/ai/server_model.h"

#include <httplib.h>

#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/address.h"
#include "utf8/utf8.h"

namespace cbai {

namespace {

using nlohmann::json;

// Low, so that a tool that fixes or shortens text stays close to it.
const double kTemperature = 0.2;

const char kNoServer[] =
    "No on-device AI model is running. Start a local model server, for example Ollama, to use the "
    "AI actions.";
const char kNotLocal[] =
    "The AI model server must be on this computer. Set its address in Settings, for example "
    "http://127.0.0.1:11434.";
const char kTooLong[] = "This text is too long for the AI on this computer. Try a shorter piece.";
const char kDeclined[] = "The AI model declined this text. Its safety rules sometimes stop harmless text too.";
const char kTookTooLong[] = "The AI took too long. Please try again.";
const char kStopped[] =
    "The AI model server stopped answering. Check that it is still running, then try again.";
const char kLost[] = "The connection to the AI model server was lost before the answer came. Please try again.";
const char kServerFault[] =
    "The AI model server ran into a problem and gave no answer. Please try again, or restart the server.";
const char kUnreadable[] = "The AI model server sent an answer that could not be read. Please try again.";

// A client of the server that waits at most the given times.
std::unique_ptr<httplib::Client> client(const tools::LocalServer& server,
                                        std::chrono::milliseconds connect,
                                        std::chrono::milliseconds read) {
  // Every call builds a new client that keeps no connection open afterwards.
  auto c = std::make_unique<httplib::Client>(server.host, server.port);
  c->set_connection_timeout(connect);
  c->set_read_timeout(read);
  c->set_write_timeout(read);
  c->set_keep_alive(false);
  return c;
}

// The model to ask, or why there is none.
struct Pick {
  std::string model;
  std::string why;
};

// The ids the server lists, in its order.
std::vector<std::string> modelIds(const json& listing) {
  // Entries that are not objects, or that lack a non-empty string id, are skipped one by one, so
  // one odd entry does not drop the rest.
  std::vector<std::string> ids;
  if (!listing.is_object()) return ids;
  auto data = listing.find("data");
  if (data == listing.end() || !data->is_array()) return ids;
  for (const json& m : *data) {
    if (!m.is_object()) continue;
    auto id = m.find("id");
    if (id != m.end() && id->is_string() && !id->get<std::string>().empty()) ids.push_back(*id);
  }
  return ids;
}

// Asks the server what it has and picks the wanted model, or the first.
Pick pick(const tools::LocalServer& server, const std::string& wanted,
          std::chrono::milliseconds limit) {
  // The check limit is split between connecting and reading, so both together stay within it: 800
  // ms gives 400 + 400.
  auto c = client(server, limit / 2, limit / 2);
  httplib::Result res = c->Get("/v1/models");
  if (!res) {
    httplib::Error e = res.error();
    // These errors mean nothing accepted the connection. Any other failure, such as a read timeout
    // while the server holds the listing, means something is there but not answering.
    if (e == httplib::Error::Connection || e == httplib::Error::ConnectionTimeout) return {"", kNoServer};
    return {"", "The AI model server at " + server.address +
                    " is not answering. Check that it is working, or restart it."};
  }
  // Parsing without exceptions turns bad JSON into a value that is_object rejects. A 404 HTML page
  // fails here, by its status as well.
  json listing = json::parse(res->body, nullptr, false);
  if (res->status != 200 || !listing.is_object() || !listing.contains("data")) {
    return {"", "The program at " + server.address +
                    " does not answer like an AI model server. Check the address in Settings."};
  }
  std::vector<std::string> ids = modelIds(listing);
  if (ids.empty()) {
    return {"", "The AI model server at " + server.address +
                    " has no model yet. Download one there (with Ollama: ollama pull llama3.2), "
                    "then try again."};
  }
  // With nothing wanted, the first listed id is used, for example "tiny:latest" from
  // ["tiny:latest", "big:7b"]. A Pick holds either a non-empty model or a non-empty reason, never
  // both.
  if (wanted.empty()) return {ids.front(), ""};
  for (const std::string& id : ids) {
    // Ollama lists "name:latest" for a model asked for as "name".
    if (id == wanted || id == wanted + ":latest") return {id, ""};
  }
  return {"", "The AI model server has no model named \"" + wanted +
                  "\". Download it there, or choose another model in Settings."};
}

// Where the server is, or why it may not be asked.
bool localServer(const ServerChoice& choice, tools::LocalServer* server) {
  // Only AddressFault::None counts as usable; any other fault leads the callers to kNotLocal.
  return tools::readLocalServer(choice.server, server) == tools::AddressFault::None;
}

// The sentence for a failed answer, from what the server said.
std::string failure(const httplib::Response& res) {
  // The body is lowercased before the search. Context markers are tried before filter markers, so
  // a body with both gives kTooLong. "exceed_context_size_error" matches through "exceed_context".
  // Any other error, including a 404 for a missing model or a 500, gives kServerFault.
  std::string said = utf8::lower(res.body);
  for (const char* sign : {"context_length", "context length", "context size", "context window",
                           "exceed_context", "maximum context", "too many tokens"}) {
    if (said.find(sign) != std::string::npos) return kTooLong;
  }
  for (const char* sign : {"content_filter", "content_policy", "guardrail"}) {
    if (said.find(sign) != std::string::npos) return kDeclined;
  }
  return kServerFault;
}

// The model's answer in a chat completion, or why there is none.
Reply answer(const std::string& body) {
  // The order of these checks matters. A content_filter finish reason is checked before the
  // message, so an empty filtered content counts as declined rather than as an empty answer. A
  // refusal is checked before content, so null content with a refusal is declined rather than
  // unreadable. An empty string content is a success.
  json reply = json::parse(body, nullptr, false);
  if (!reply.is_object()) return {false, kUnreadable};
  auto choices = reply.find("choices");
  if (choices == reply.end() || !choices->is_array() || choices->empty()) return {false, kUnreadable};
  const json& first = choices->front();
  if (!first.is_object()) return {false, kUnreadable};
  auto finish = first.find("finish_reason");
  if (finish != first.end() && finish->is_string() && *finish == "content_filter") return {false, kDeclined};
  auto message = first.find("message");
  if (message == first.end() || !message->is_object()) return {false, kUnreadable};
  auto refusal = message->find("refusal");
  if (refusal != message->end() && refusal->is_string() && !refusal->get<std::string>().empty()) {
    return {false, kDeclined};
  }
  auto content = message->find("content");
  if (content == message->end() || !content->is_string()) return {false, kUnreadable};
  return {true, content->get<std::string>()};
}

}  // namespace

ServerModel::ServerModel(std::function<ServerChoice()> choose, ServerLimits limits)
    : choose_(std::move(choose)), limits_(limits) {}

ServerChoice ServerModel::choice() const { return choose_ ? choose_() : ServerChoice(); }

std::string ServerModel::unavailable() {
  ServerChoice choice = this->choice();
  tools::LocalServer server;
  // An empty return means ready, because pick leaves why empty only when it found a model.
  if (!localServer(choice, &server)) return kNotLocal;
  return pick(server, choice.model, limits_.check).why;
}

Reply ServerModel::respond(const std::string& instructions, const std::string& prompt) {
  ServerChoice choice = this->choice();
  tools::LocalServer server;
  if (!localServer(choice, &server)) return {false, kNotLocal};
  // The listing is asked again on every run under the short check limit, so a model removed, or a
  // setting changed, since the last status is caught before posting.
  Pick chosen = pick(server, choice.model, limits_.check);
  if (!chosen.why.empty()) return {false, chosen.why};

  json request = {
      {"model", chosen.model},
      {"messages",
       {{{"role", "system"}, {"content", instructions}}, {{"role", "user"}, {"content", prompt}}}},
      {"temperature", kTemperature},
      {"stream", false},
  };
  // The replace handler substitutes invalid UTF-8 in the instructions or prompt instead of letting
  // dump throw; ensure_ascii false sends other non-ASCII text unescaped.
  std::string body = request.dump(-1, ' ', false, json::error_handler_t::replace);
  // Connecting gets the short check limit; reading and writing get the whole run limit.
  auto c = client(server, limits_.check, limits_.run);
  auto start = std::chrono::steady_clock::now();
  httplib::Result res = c->Post("/v1/chat/completions", body, "application/json");
  if (!res) {
    httplib::Error e = res.error();
    if (e == httplib::Error::Connection || e == httplib::Error::ConnectionTimeout) return {false, kStopped};
    // A read that ended near the limit ran out of time rather than broke.
    bool late = std::chrono::steady_clock::now() - start >= limits_.run - limits_.run / 10;
    return {false, late ? kTookTooLong : kLost};
  }
  // Any status other than 200 is judged by its body in failure; a 200 is parsed as a completion.
  if (res->status != 200) return {false, failure(*res)};
  return answer(res->body);
}

}  // namespace cbai
