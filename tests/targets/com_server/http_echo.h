// OrbaTestServer.exe /http PORTFILE (http_echo.cpp).
#pragma once

namespace orba::testserver {

int ServeHttp(const wchar_t* portFile);

}  // namespace orba::testserver
