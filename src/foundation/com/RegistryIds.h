// The REGISTRY resources of a server; also read by the resource compiler.
#pragma once

#define IDR_MODULE_SCRIPT 101
#define IDR_CLASS_SCRIPT 102
#define IDR_LIBRARY_SCRIPT 103
