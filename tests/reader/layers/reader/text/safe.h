#pragma once

// A step that uses one above it.
#include "reader/output/csv.h"
