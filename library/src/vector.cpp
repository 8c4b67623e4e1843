#include "trevalo/vector.hpp"
