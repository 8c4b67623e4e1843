#include "trevalo/input.hpp"
