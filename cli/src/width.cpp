#include "width.hpp"
