#pragma once

#include "store.hpp"

namespace devapi {

// Creates the schema and the deterministic sample data in an empty database.
void seed(Store& store);

} // namespace devapi
