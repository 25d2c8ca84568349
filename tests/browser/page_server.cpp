/*
 * Runs a small HTTP server for the tests on two loopback listeners. Each listener has a thread
 * that accepts connections and hands each one to a detached thread running Answer. Answer reads
 * the request head, records the path in hits_ under hitsLock_, gets the status, type, delay and
 * split point from Page, and writes the reply. Page makes some paths on the fly and otherwise
 * reads files from folder_, filling the port placeholders in. Start must come first. Stop sets
 * stop_, joins the listening threads, then waits on the active_ count of answering threads.
 */
#include "tests/browser/page_server.h"

#include <fstream>
#include <sstream>

#include "engine/platform/platform.h"

namespace orba::testing {

PageServer::PageServer(std::string folder) : folder_(std::move(folder)) {}

// Stopping here joins the listening threads before the listeners they read through are destroyed
// with the object.
PageServer::~PageServer() { Stop(); }

bool PageServer::Start() {
  listener_ = browser::os::ListenOnLoopback(0);
  listener2_ = browser::os::ListenOnLoopback(0);
  // If either listener fails, no thread is started.
  if (!listener_ || !listener2_) return false;
  port_ = listener_->Port();
  port2_ = listener2_->Port();
  // The ports are stored before the threads start, so any Page call already sees them when filling
  // the placeholders.
  threads_.emplace_back([this] { Serve(listener_.get()); });
  threads_.emplace_back([this] { Serve(listener2_.get()); });
  return true;
}

void PageServer::Stop() {
  // The accept loops see the flag within one Accept timeout, and the delay loop in Answer sees it
  // within 20 ms.
  stop_ = true;
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  // Connections still being answered end on their own (each waits at most
  // a few seconds).
  for (int i = 0; i < 500 && active_ > 0; ++i) platform::SleepMs(10);
}

int PageServer::Hits(const std::string& path) const {
  std::lock_guard<std::mutex> hold(hitsLock_);
  int n = 0;
  // Hits are stored without the query, so Hits("/a.html") also counts a request for "/a.html?x=1".
  for (const auto& h : hits_) n += h == path;
  return n;
}

void PageServer::Serve(browser::os::Listener* listener) {
  // A "/quit" request sets quit_ and ends both accept loops, as Stop does.
  while (!stop_ && !quit_) {
    auto socket = listener->Accept(100);
    if (!socket) continue;
    // The count is raised before the thread starts, so Stop cannot read zero while a connection is
    // being handed over.
    ++active_;
    std::thread([this, s = std::move(socket)]() mutable {
      Answer(std::move(s));
      --active_;
    }).detach();
  }
}

namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search continues after the inserted text, so a replacement is never searched again.
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// A form of `n` fields of several kinds, numbered from `first`.
std::string Fields(int first, int n) {
  std::ostringstream out;
  out << "<form>";
  for (int i = first; i < first + n; ++i) {
    // The kind follows i % 5. For example, Fields(3, 2) gives a textarea f3 and a button f4, each
    // followed by a link.
    switch (i % 5) {
      case 0: out << "<input type=text name=f" << i << " value='v" << i << "'>"; break;
      case 1: out << "<input type=checkbox name=f" << i << " value='v" << i << "'>"; break;
      case 2: out << "<select name=f" << i << "><option>a</option><option>v" << i << "</option></select>"; break;
      case 3: out << "<textarea name=f" << i << ">v" << i << "</textarea>"; break;
      default: out << "<input type=button name=f" << i << " value='v" << i << "'>"; break;
    }
    out << "<a href='#l" << i << "'>link " << i << "</a>\n";
  }
  out << "</form>";
  return out.str();
}

}  // namespace

// The query is cut off before routing. The outputs default to 200 and HTML. delayMs and splitAt
// are changed only on the slow path.
std::string PageServer::Page(const std::string& rawPath, int& status, std::string& type, int& delayMs, size_t& splitAt) {
  status = 200;
  type = "text/html; charset=utf-8";
  std::string path = rawPath.substr(0, rawPath.find('?'));
  if (path == "/quit") {
    quit_ = true;
    return "bye";
  }
  // "/slow/250/a.html" gives delayMs 250 and serves "/a.html", while "/slow/250" serves "/". A
  // 1000-byte body is sent as 500 bytes, a 250 ms wait, then the other 500.
  if (path.rfind("/slow/", 0) == 0) {
    const size_t slash = path.find('/', 6);
    delayMs = std::atoi(path.substr(6, slash - 6).c_str());
    path = slash == std::string::npos ? "/" : path.substr(slash);
    std::string body = Page(path, status, type, delayMs, splitAt);
    splitAt = body.size() / 2;
    return body;
  }
  if (path.rfind("/fields/", 0) == 0) {
    // 1,000 fields: a third in the top document, a third in each of two frames.
    const int n = std::atoi(path.c_str() + 8);
    // Any remainder goes to the second frame. For example, n = 10 puts fields 0–2 in the top
    // document, /fieldframe/3/3 in one frame and /fieldframe/6/4 in the other.
    const int third = n / 3;
    return "<html><body><h1>fields</h1>" + Fields(0, third) + "<iframe src='/fieldframe/" + std::to_string(third) + "/" +
           std::to_string(third) + "'></iframe><iframe src='/fieldframe/" + std::to_string(2 * third) + "/" +
           std::to_string(n - 2 * third) + "'></iframe></body></html>";
  }
  if (path.rfind("/status/", 0) == 0) {
    status = std::atoi(path.c_str() + 8);
    return "<html><head><title>Status " + std::to_string(status) + "</title></head><body>status page</body></html>";
  }
  if (path.rfind("/fieldframe/", 0) == 0) {
    const int first = std::atoi(path.c_str() + 12);
    // The first field's number comes after "/fieldframe/", and the count comes after the next
    // slash.
    const int n = std::atoi(path.c_str() + path.find('/', 12) + 1);
    return "<html><body>" + Fields(first, n) + "</body></html>";
  }
  if (path == "/") path = "/index.html";
  // A path containing ".." gets 404 before any file is opened.
  if (path.find("..") != std::string::npos) {
    status = 404;
    return "not found";
  }
  std::ifstream in(folder_ + path, std::ios::binary);
  if (!in) {
    status = 404;
    return "not found";
  }
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (path.size() > 3 && path.compare(path.size() - 3, 3, ".js") == 0) type = "text/javascript";
  body = ReplaceAll(body, "@ORIGIN2@", "http://127.0.0.1:" + std::to_string(port2_));
  body = ReplaceAll(body, "@SITE2@", "http://localhost:" + std::to_string(port_));
  body = ReplaceAll(body, "@ORIGIN1@", "http://127.0.0.1:" + std::to_string(port_));
  return body;
}

void PageServer::Answer(std::unique_ptr<browser::os::Socket> socket) {
  std::string request;
  char chunk[4096];
  // Reading stops at the blank line that ends the head or at 64 KiB. A failed or empty receive
  // drops the connection with no reply, and any request body is ignored.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    const int n = socket->Receive(chunk, sizeof chunk, 5000);
    if (n <= 0) return;
    request.append(chunk, static_cast<size_t>(n));
  }
  const size_t sp1 = request.find(' ');
  const size_t sp2 = request.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) return;
  // For "GET /a?x HTTP/1.1" the path is "/a?x".
  const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
  {
    std::lock_guard<std::mutex> hold(hitsLock_);
    // The hit is recorded before Page runs, so a request for /quit is counted too.
    hits_.push_back(path.substr(0, path.find('?')));
  }
  int status = 200, delayMs = 0;
  size_t splitAt = 0;
  std::string type;
  const std::string body = Page(path, status, type, delayMs, splitAt);
  // Only 200 and 404 get their own phrase; for example, 500 gives "HTTP/1.1 500 Error".
  // Content-Length is always the full body, even when it is sent in two parts.
  const std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : status == 404 ? " Not Found" : " Error") +
                           "\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
                           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  // With splitAt 0 the head goes alone and the whole body follows with no wait, because delayMs
  // stays 0.
  if (!socket->SendAll(head + body.substr(0, splitAt))) return;
  // Waiting in 20 ms steps lets Stop cut a slow reply short.
  for (int waited = 0; waited < delayMs && !stop_; waited += 20) platform::SleepMs(20);
  socket->SendAll(body.substr(splitAt));
  socket->Shutdown();
}

}  // namespace orba::testing
