// The identities of the test server: its class, its two dispinterfaces,
// its type library and their names. Only the test server uses them; the
// tests reach the server by its ProgID.
#pragma once

#include <windows.h>

namespace orba::testserver {

// {9df19ee5-43fe-4b1f-8b44-db6c348a9c67}
inline constexpr CLSID kClsid = {0x9df19ee5, 0x43fe, 0x4b1f, {0x8b, 0x44, 0xdb, 0x6c, 0x34, 0x8a, 0x9c, 0x67}};
// {bd87e92c-527f-4a77-ac14-deccd115f437}: the members of the server object
inline constexpr IID kServerIid = {0xbd87e92c, 0x527f, 0x4a77, {0xac, 0x14, 0xde, 0xcc, 0xd1, 0x15, 0xf4, 0x37}};
// {bd8b5d00-b852-4c40-906f-0699cd93fe64}: the events it fires
inline constexpr IID kEventsIid = {0xbd8b5d00, 0xb852, 0x4c40, {0x90, 0x6f, 0x06, 0x99, 0xcd, 0x93, 0xfe, 0x64}};
// {5e6c571d-da06-4161-b155-9f83850576c7}
inline constexpr GUID kLibraryId = {0x5e6c571d, 0xda06, 0x4161, {0xb1, 0x55, 0x9f, 0x83, 0x85, 0x05, 0x76, 0xc7}};

inline constexpr const wchar_t* kProgId = L"OrbaTest.Server";
inline constexpr const wchar_t* kServerInterfaceName = L"ITestServer";
inline constexpr const wchar_t* kEventsInterfaceName = L"DTestEvents";

// Event DISPIDs.
inline constexpr DISPID kPingEvent = 1;  // Ping(text, VAR count)
inline constexpr DISPID kDoneEvent = 2;  // Done()

}  // namespace orba::testserver
