#include "style.hpp"
