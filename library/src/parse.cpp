#include "trevalo/parse.hpp"
