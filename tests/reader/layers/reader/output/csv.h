#pragma once

#include "reader/text/safe.h"
