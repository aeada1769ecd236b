// Deadlines for the server's connections. A connection must deliver each
// request (head and body) in time, and take its reply in time; one that
// does not is cut, so that slow or silent clients cannot hold connections
// for ever. While a request is being carried out there is no deadline (an
// AI action may take a minute and a half). One watcher thread checks, when
// a deadline is due.
// When the connections crowd their limit, a new one makes room by cutting
// the connection that has waited longest for a request, so that slow
// clients can never keep a page's request out.
#pragma once

namespace server {

struct watchedConnection;

// A connection was accepted on socket fd: it has kFirstRequest to send its
// first request.
watchedConnection* watchConnection(int fd);
// Its request is read whole and is being carried out: no deadline.
void requestRunning(watchedConnection* w);
// Its reply is queued: it has kReply to take it.
void replyQueued(watchedConnection* w);
// Its request is done: it has kNextRequest (idle time included) to send
// the next one on the same connection.
void requestDone(watchedConnection* w);
// The connection is closing; w is freed. Called before its socket closes.
void forgetConnection(watchedConnection* w);

// Called before a new connection's thread is made, on the thread that
// accepts connections. While many connections are open and no thread can
// be made (a limit on threads or processes is reached), cuts the connection
// that has waited longest for its request and waits, for a few seconds at
// most; newer connections wait in the listen queue meanwhile. So a flood
// makes answers slower instead of having new connections closed unanswered.
void awaitThread();

// Starts the watcher thread; call once. A connection that arrives while
// `crowded` others are open cuts the one that has waited longest for its
// request (one whose request is being carried out or answered is never
// cut this way).
void startWatching(unsigned crowded);

}  // namespace server
