#pragma once

// What the Visitor library publishes; everything else in it stays inside.
#if defined(VISITOR_LIBRARY)
#define VISITOR_EXPORT __attribute__((visibility("default")))
#else
#define VISITOR_EXPORT
#endif
