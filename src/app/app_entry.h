#pragma once
// Entry point of the application library: the host program hands over its
// command line and the library does the rest.
#include <QtGlobal>

#if defined(KOVRA_APP_LIBRARY)
#define KOVRA_APP_EXPORT Q_DECL_EXPORT
#else
#define KOVRA_APP_EXPORT Q_DECL_IMPORT
#endif

extern "C" KOVRA_APP_EXPORT int kovraAppMain(int argc, char **argv);
