#include "trevalo/format.hpp"
