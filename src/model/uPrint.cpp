/*
 * Delivers message texts to the callbacks that owners bind: TPrn cuts each text at the two
 * characters backslash and "n" and sends the pieces one by one, while TPrnI sends the whole text
 * with an index; both stay silent while paused or unbound.
 */
#include "model/uPrint.h"

#include <utility>

#include "model/znContext.h"

namespace zr {

TPrn::TPrn(TWriteln callback) : Callback_(std::move(callback)) {}

void TPrn::SetCallback(TWriteln callback) {
  Callback_ = std::move(callback);
  Enabled_ = true;
  Active_ = true;
}

void TPrn::Print(const std::string &text) const {
  if (!Active_ || !Callback_) return;
  // A failing receiver must not break the reporting code: the rest of the text is dropped.
  try {
    std::string piece;
    const std::size_t n = text.size();
    for (std::size_t k = 0; k < n; ++k) {
      // Only a literal backslash followed by "n" cuts; "a\nb" sends "a" then "b", a trailing pair
      // sends no empty piece, but two pairs in a row send an empty one between them.
      if (text[k] == '\\' && k + 1 < n && text[k + 1] == 'n') {
        Callback_(piece);
        piece.clear();
        ++k;
      } else {
        piece.push_back(text[k]);
      }
    }
    if (!piece.empty()) Callback_(piece);
  } catch (...) {
  }
}

TPrnI::TPrnI(TWritelnI callback) : Callback_(std::move(callback)) {}

void TPrnI::SetCallback(TWritelnI callback) {
  Callback_ = std::move(callback);
  Enabled_ = true;
  Active_ = true;
}

void TPrnI::Print(std::int32_t i, const std::string &text) const {
  if (!Active_ || !Callback_) return;
  try {
    Callback_(i, text);
  } catch (...) {
    // The fallback's own failure is swallowed as well.
    try {
      if (ctx().Notifier) ctx().Notifier(text);
    } catch (...) {
    }
  }
}

void NotifyToLog(const std::string &text) {
  ctx().LogPrn.Print(text);
}

} // namespace zr
