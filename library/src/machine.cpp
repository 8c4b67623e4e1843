#include "trevalo/machine.hpp"
