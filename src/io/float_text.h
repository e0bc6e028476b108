// The shortest decimal text of a float: the text that reads back as the same
// value, as svplot-inspect writes its numbers.
#pragma once

// Room that the texts below need at most.
constexpr int IO_FLOAT_TEXT_MAX = 32;

// The reference: std::to_chars of the value, which writes the fewest
// characters that read back as v (fixed or exponent notation, fixed on a
// tie), and of those the one nearest to v. Returns the length; out is not
// terminated.
int io_float_text_reference(char *out, float v);

// The fast path, the same text to the byte: for values from 0.001 to below
// 1e6 that are no whole numbers (data values with a few decimals), the
// fewest decimals found by integer arithmetic; everything else goes to the
// reference.
int io_float_text(char *out, float v);
