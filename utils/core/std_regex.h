#pragma once
// <regex> without the false "may be used uninitialized" that g++ 12 reports inside it when optimising with
// sanitizers. The pragma names a g++ warning that clang does not know, so only g++ sees it.

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
