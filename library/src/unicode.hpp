// Unicode helpers of the library (ICU behind them): decoding, the White_Space
// set, the label character classes, and word splitting.
#pragma once
