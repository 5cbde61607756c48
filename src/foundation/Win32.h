// The Windows headers, in the order that they need.
#pragma once

#include <winsock2.h>

#include <windows.h>

#include <ocidl.h>
#include <ole2.h>
#include <olectl.h>

// CThreadHook has a member of this name.
#undef PostMessage
