#pragma once
#include <string>

#include "model/znError.h"

namespace zr::test {

// The message of the zr::Error that the call raises; empty when it raises none.
template <class F> std::string RefusalOf(F &&call) {
  try {
    call();
  } catch (const Error &e) {
    return e.what();
  }
  return {};
}

} // namespace zr::test
