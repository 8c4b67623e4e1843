#include "args.hpp"
