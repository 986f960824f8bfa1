/*
 * Chains the live sets through one file-level pointer that works as a stack: sets must be
 * destroyed in reverse order of their making.
 */
#include "core/catalogue/catalogue_caches.h"

#include <stdexcept>

namespace sondrel::catalogue {
namespace {
CatalogueCaches* latest = nullptr;
}  // namespace

CatalogueCaches::CatalogueCaches() : previous_(latest) {
  latest = this;
}

CatalogueCaches::~CatalogueCaches() {
  latest = previous_;
}

CatalogueCaches& CatalogueCaches::current() {
  if (!latest) throw std::logic_error("no catalogue caches");
  return *latest;
}

}  // namespace sondrel::catalogue
