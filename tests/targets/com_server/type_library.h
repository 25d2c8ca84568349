// The server's type library, made in memory when the server starts: the
// dispinterface of the server object, the dispinterface of its events and
// the class that implements the first and fires the second. This is what a
// client finds through the object's type information when it looks for
// the events to connect to.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace orba::testserver {

// The server interface's type information (its containing library holds
// the rest), or null when the library could not be made.
ITypeInfo* ServerTypeInfo();

}  // namespace orba::testserver
