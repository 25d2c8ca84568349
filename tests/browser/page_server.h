// The tests' web server: serves the pages of tests/browser/pages on
// 127.0.0.1 at two ports, so that a page can hold frames of another
// origin (the second port) and of another site (the host "localhost").
// In the pages, @ORIGIN2@ stands for "http://127.0.0.1:<second port>" and
// @SITE2@ for "http://localhost:<first port>". A few paths are made on
// the fly:
//   /slow/<ms>/<page>   the page, its second half sent <ms> later
//   /status/<code>      a small page with that HTTP status
//   /fields/<n>         a form with <n> fields of every kind, in three frames
//   /quit               ends the server (the stand-alone program)
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser/os/socket.h"

namespace orba::testing {

class PageServer {
 public:
  explicit PageServer(std::string folder);
  ~PageServer();
  bool Start();
  void Stop();
  uint16_t Port() const { return port_; }
  uint16_t SecondPort() const { return port2_; }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool QuitRequested() const { return quit_; }
  // How many requests for `path` came (tests of reloads and retries).
  int Hits(const std::string& path) const;

 private:
  void Serve(browser::os::Listener* listener);
  void Answer(std::unique_ptr<browser::os::Socket> socket);
  std::string Page(const std::string& path, int& status, std::string& type, int& delayMs, size_t& splitAt);

  std::string folder_;
  std::unique_ptr<browser::os::Listener> listener_, listener2_;
  uint16_t port_ = 0, port2_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> quit_{false};
  std::vector<std::thread> threads_;
  mutable std::mutex hitsLock_;
  std::vector<std::string> hits_;
  std::atomic<int> active_{0};
};

}  // namespace orba::testing
