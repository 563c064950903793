/*
 * Numbers catalogue scopes per thread: an outermost scope takes a new number, a nested one keeps
 * it, and each destructor restores what its constructor found.
 */
#include "fmdb/engine/DatabaseEngine.h"

namespace kORTfmdb {

namespace {
thread_local unsigned long t_openScope = 0;
thread_local unsigned long t_scopesOpened = 0;
}  // namespace

CatalogueScope::CatalogueScope() : m_outer(t_openScope) {
    if (t_openScope == 0) t_openScope = ++t_scopesOpened;
}

CatalogueScope::~CatalogueScope() { t_openScope = m_outer; }

unsigned long CatalogueScope::current() noexcept { return t_openScope; }

}  // namespace kORTfmdb
