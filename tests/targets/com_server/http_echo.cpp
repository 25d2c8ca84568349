// OrbaTestServer.exe /http PORTFILE: a small HTTP server on 127.0.0.1 for
// the tests of the system's HTTP request object. It listens on a port the
// system picks, writes that port into PORTFILE (so the test knows where to
// go) and answers every request with "METHOD PATH BODY" (status 200; 404 for
// the path /missing). The request for /quit (or two minutes) ends it.
#include "http_echo.h"

#include <winsock2.h>
#include <windows.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <string>

namespace orba::testserver {
namespace {

constexpr DWORD kLongestLife = 120 * 1000;

// Reads one request: the head up to the blank line, then Content-Length bytes.
bool ReadRequest(SOCKET s, std::string& method, std::string& path, std::string& body) {
  std::string data;
  char buffer[4096];
  size_t headEnd = std::string::npos;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0 || data.size() > 65536) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  const std::string head = data.substr(0, headEnd);
  const size_t space = head.find(' ');
  const size_t space2 = head.find(' ', space + 1);
  if (space == std::string::npos || space2 == std::string::npos) return false;
  method = head.substr(0, space);
  path = head.substr(space + 1, space2 - space - 1);
  size_t length = 0;
  for (size_t at = 0; at < head.size();) {
    const size_t end = head.find("\r\n", at);
    const std::string line = head.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (_strnicmp(line.c_str(), "Content-Length:", 15) == 0) length = std::strtoul(line.c_str() + 15, nullptr, 10);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  if (length > 65536) return false;
  body = data.substr(headEnd + 4);
  while (body.size() < length) {
    const int n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    body.append(buffer, static_cast<size_t>(n));
  }
  body.resize(length);
  return true;
}

void Answer(SOCKET s, int status, const std::string& text) {
  const std::string reply = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
                            "\r\nConnection: close\r\n\r\n" + text;
  send(s, reply.data(), static_cast<int>(reply.size()), 0);
}

}  // namespace

int ServeHttp(const wchar_t* portFile) {
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int size = sizeof address;
  if (listener == INVALID_SOCKET || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    return 2;
  // The port file appears whole: written under another name, then renamed.
  const std::wstring partial = std::wstring(portFile) + L".part";
  FILE* f = _wfopen(partial.c_str(), L"wb");
  if (!f) return 2;
  std::fprintf(f, "%u", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fclose(f);
  if (!MoveFileExW(partial.c_str(), portFile, MOVEFILE_REPLACE_EXISTING)) return 2;

  // Waits as a program with windows does (MsgWaitForMultipleObjects), so
  // that a starter waiting until this program waits for input goes on.
  WSAEVENT incoming = WSACreateEvent();
  WSAEventSelect(listener, incoming, FD_ACCEPT);
  const DWORD started = GetTickCount();
  for (bool quit = false; !quit && GetTickCount() - started < kLongestLife;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &incoming, FALSE, 1000, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + 1) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      continue;
    }
    if (woke != WAIT_OBJECT_0) continue;
    WSAResetEvent(incoming);
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) continue;
    // The accepted socket inherits the event selection: back to blocking.
    WSAEventSelect(client, nullptr, 0);
    u_long blocking = 0;
    ioctlsocket(client, FIONBIO, &blocking);
    std::string method, path, body;
    if (ReadRequest(client, method, path, body)) {
      quit = path == "/quit";
      Answer(client, path == "/missing" ? 404 : 200, method + " " + path + " " + body);
    }
    shutdown(client, SD_SEND);
    closesocket(client);
  }
  WSACloseEvent(incoming);
  closesocket(listener);
  WSACleanup();
  return 0;
}

}  // namespace orba::testserver
