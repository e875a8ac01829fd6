/*
 * Creates a server for a protocol code. A maker registered for that code in the context's
 * ServerMakers is used first; otherwise the DA, PI or UA server is built, and unknown codes give
 * nullptr.
 */
#include "model/znContext.h"
#include "servers/znServer.h"
#include "servers/znServerDA.h"
#include "servers/znServerPI.h"
#include "servers/znServerUA.h"

namespace zr {

std::unique_ptr<TOPCServer> MakeServer(std::uint8_t protocol) {
  const auto &makers = ctx().ServerMakers;
  if (const auto it = makers.find(protocol); it != makers.end() && it->second) return it->second();
  switch (protocol) {
  case spDA:
    return std::make_unique<TDAServer>();
  case spPI:
    return std::make_unique<TPIServer>();
  case spUA:
    return std::make_unique<TUAServer>();
  default:
    return nullptr;
  }
}

} // namespace zr
