#include "trevalo/instruction.hpp"
