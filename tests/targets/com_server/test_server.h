// The objects of the test server: the server object (every argument kind,
// VAR parameters, an indexed property, a collection, events that fire on
// request) and its item collection.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "dispatch_table.h"

namespace orba::testserver {

class TestServer;

// The one connection point of the server object: its event sinks.
class EventPoint : public IConnectionPoint {
 public:
  explicit EventPoint(TestServer& owner) : owner_(owner) {}
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetConnectionInterface(IID* iid) override;
  STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** out) override;
  STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
  STDMETHODIMP Unadvise(DWORD cookie) override;
  STDMETHODIMP EnumConnections(IEnumConnections** out) override;

  // Calls every sink with the event; the arguments as automation expects
  // them (last first).
  void Fire(DISPID event, std::vector<VARIANT>& lastFirst);
  size_t SinkCount() const { return sinks_.size(); }
  void ReleaseSinks();

 private:
  TestServer& owner_;
  std::map<DWORD, IDispatch*> sinks_;
  DWORD nextCookie_ = 1;
};

class TestServer : public DispatchTable, public IConnectionPointContainer {
 public:
  explicit TestServer(std::wstring name);
  ~TestServer() override;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return DispatchTable::QueryInterface(riid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return DispatchTable::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return DispatchTable::Release(); }
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) override;
  STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** out) override;

  // Fires Ping(text, count) and then Done(); the count the sinks left.
  long FirePing(const std::wstring& text, long count);
  size_t SinkCount() const { return events_.SinkCount(); }
  const std::wstring& Name() const { return name_; }

 protected:
  void* ExtraInterface(REFIID riid) override;

 private:
  void AddMembers();
  std::wstring name_;
  EventPoint events_{*this};
  VARIANT anything_;
  std::wstring lastPut_;
  bool flag_ = false;
  std::map<std::pair<long, long>, VARIANT> cells_;
};

// Set by the /active mode: Quit ends the program.
void RequestQuit();

}  // namespace orba::testserver
